/*
 * Builds the attachment pane when it is first asked for and ties its buttons, menus, list and
 * preview together. The object is itself the model of the list it shows; changes go through the
 * base class, then are saved and shown again. A new selection drives the preview: pictures and
 * icons are set at once, while web pages and short texts are requested from a QTKImage, which
 * answers later through imagePreviewForPath() or imagePreviewForURL(). Those answers are checked
 * against the selection of that moment. The replacement open panel and the "already told" flag are
 * shared by all panes.
 */
#include "Modules/FileAttachment/QABAttachmentPane.h"

#include "Kits/QuillABPluginBaseKit/QABHBox.h"
#include "Kits/QuillABPluginBaseKit/QABRelatedTaskView.h"
#include "QuillFoundationKit/QFKCalendarDate.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKFilePreview.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Kits/QuillToolKit/QTKSLOutlineView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One panel for all panes, kept in a function so that it exists whenever it is first used. While
// it is empty, addFileButtonActivated() falls back to runFileDialog().
QABAttachmentPane::OpenPanel &openPanel()
{
    static QABAttachmentPane::OpenPanel panel;
    return panel;
}

bool &toldFailure()
{
    static bool told = false;
    return told;
}

// Returns nothing on cancel, which the caller tells apart from a list of paths. QFileDialog has no
// line for an explaining message, so the message becomes its tool tip and accessible description.
std::optional<QStringList> runFileDialog(QWidget *window, const QString &title, const QString &message)
{
    QFileDialog dialog(window, title, QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setToolTip(message);
    dialog.setAccessibleDescription(message);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

QIcon image(const char *name)
{
    return QIcon(QStringLiteral(":/FileAttachment/%1.png").arg(QLatin1String(name)));
}

// Hands the button back so that a new one can be configured and assigned in a single expression.
QToolButton *configureButton(QToolButton *button, const QSize &size, const QString &toolTip)
{
    button->setFixedSize(size);
    button->setIconSize(size);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// Suffix tests on the whole path, letter case included, as attachments have always been sorted.
bool endsWithAny(const QString &path, std::initializer_list<const char *> suffixes)
{
    // The suffixes carry no dot and case counts: "page.html" matches "html", while "page.HTML"
    // does not and is then tried as a picture by the selection handler.
    for (const char *suffix : suffixes) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace

void QABAttachmentPane::setOpenPanel(OpenPanel panel)
{
    openPanel() = std::move(panel);
}

bool QABAttachmentPane::toldSaveFailure()
{
    return toldFailure();
}

QABAttachmentPane::QABAttachmentPane(QObject *parent)
    : QABAttachmentManager(parent)
{
}

QABAttachmentPane::~QABAttachmentPane()
{
    // The guarded pointer is null when the view was never built or when its parent widget has
    // already deleted it. In the second case the plain pointers to its parts dangle, so nothing
    // below may run.
    if (!m_filesAttachmentView)
        return;
    // A view inside a parent widget can outlive this object, so the parts that refer back to it
    // are detached first.
    m_previewView->setDelegate(nullptr);
    m_docSplitView->setDelegate(nullptr);
    m_filesOutlineView->setModel(nullptr);
    // Without a parent widget the view has no other owner and is deleted here; otherwise it is
    // left to its parent.
    if (!m_filesAttachmentView->parent())
        delete m_filesAttachmentView;
}

QWidget *QABAttachmentPane::filesAttachmentView()
{
    // Since the pointer is guarded, a view deleted by its parent is built anew at the next call.
    if (!m_filesAttachmentView)
        buildView();
    return m_filesAttachmentView;
}

QMenu *QABAttachmentPane::makeMenu(const QString &hiddenFirstTitle)
{
    // The menu belongs to the view, so buildView() has to set m_filesAttachmentView before it
    // calls this method.
    auto *menu = new QMenu(tasksText("Attachment OutlineView Contextual Menu"), m_filesAttachmentView);
    if (hiddenFirstTitle.isEmpty())
        menu->addSeparator();
    else
        menu->addAction(hiddenFirstTitle);
    // Position 0 holds the separator or the given title, so the loop starts at 1, with the real
    // commands. They are checked each time the menu opens, which lets their state follow the owner
    // and the selection without updates elsewhere.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const QList<QAction *> items = menu->actions();
        for (qsizetype i = 1; i < items.size(); ++i)
            items[i]->setEnabled(validateMenuItem(items[i]));
    });
    return menu;
}

// Calls pure virtual methods for the preview's title and background, so it cannot run from the
// constructor, where the subclass does not exist yet. That is why the view is built on demand.
void QABAttachmentPane::buildView()
{
    auto *pane = new QABRelatedTaskView;
    pane->resize(200, 200);
    m_filesAttachmentView = pane;

    auto *bar = new QABHBox(22);
    m_addFileButton = new QTKPopUpButton(true);
    configureButton(m_addFileButton, QSize(27, 20), abText("Add File Attachment"));
    m_addFileButton->setImages(image("AddWithArrowDisabled"), image("AddWithArrowDisabled"));
    m_addFileButton->setEnabled(false);
    m_addMenu = makeMenu(QString());
    m_addFileItem = m_addMenu->addAction(abText("Add an File"), this, [this] { addFileButtonActivated(); });
    m_addURLItem = m_addMenu->addAction(abText("Add an URL"), this, [this] { addURL(); });
    m_addFileButton->setPopUpMenu(m_addMenu);

    m_removeFileButton = configureButton(new QToolButton, QSize(22, 22), abText("Remove File Attachment"));
    connect(m_removeFileButton, &QToolButton::clicked, this, [this] {
        if (m_removeActive)
            removeFileButtonActivated();
    });
    setRemoveActive(false);

    m_actionsFileButton = new QTKPopUpButton(true);
    configureButton(m_actionsFileButton, QSize(27, 20), abText("Actions on Attached Files"));
    m_actionsFileButton->setImages(image("ActionsMetal"), image("ActionsDown"));
    m_actionsMenu = makeMenu(QStringLiteral("MENU ITEM A LAISSER LA !!!"));
    // The path is read from the item when it is triggered; validateMenuItem() put it there as the
    // menu opened. The send command below works the same way.
    m_revealItem = m_actionsMenu->addAction(tasksText("Reveal in Finder"), this,
                                            [this] { revealAttachmentsInFinder(m_revealItem->data().toString()); });
    m_sendItem = m_actionsMenu->addAction(abText("Send Attachment by Email"), this,
                                          [this] { sendEmailActivated(m_sendItem->data().toString()); });
    m_actionsFileButton->setPopUpMenu(m_actionsMenu);

    auto *spacer = new QWidget;
    spacer->setFixedSize(100, 10);
    bar->addSubview(m_addFileButton);
    bar->addSubview(m_removeFileButton);
    bar->addSubview(m_actionsFileButton);
    bar->addSubview(spacer);

    m_filesOutlineView = new QTKSLOutlineView;
    m_filesOutlineView->setObjectName(QStringLiteral("filesOutlineView"));
    // Setting the model gives the list its selection model, so this has to come before the
    // connection to selectionChanged below. A later setModel() would bring a new selection model
    // without that connection.
    m_filesOutlineView->setModel(this);
    m_filesOutlineView->setItemDelegate(new QTKImageTextCell(m_filesOutlineView));
    m_filesOutlineView->setIconSize(QSize(16, 16));
    m_filesOutlineView->setAlternatingRowColors(false);
    m_filesOutlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_filesOutlineView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_filesOutlineView->header()->setStretchLastSection(true);
    m_filesOutlineView->header()->setMinimumSectionSize(50);
    m_filesOutlineView->setAcceptDrops(true);
    m_filesOutlineView->setDragDropMode(QAbstractItemView::DropOnly);
    m_filesOutlineView->setDropIndicatorShown(true);
    m_filesOutlineView->setStyleSheet(QStringLiteral("QTreeView::item { height: 17px; margin-bottom: 1px; }"));
    setOutlineView(m_filesOutlineView);
    connect(m_filesOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });
    // A reload drops the selection without a word: the preview and the remove button follow.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { outlineViewSelectionDidChange(); });
    connect(m_filesOutlineView, &QTKSLOutlineView::deleteRequested, this, [this] { removeFileButtonActivated(); });
    connect(m_filesOutlineView, &QTKSLOutlineView::activateRequested, this,
            [this] { outlineViewActivatedItems(selectedIndexes()); });
    connect(m_filesOutlineView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = outlineViewMenu();
        // The menu deletes itself when closed, so outlineViewMenu() has to hand out a new one for
        // each request.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_filesOutlineView->viewport()->mapToGlobal(at));
    });

    m_previewView = new QTKFilePreview;
    m_previewView->setObjectName(QStringLiteral("previewView"));
    m_previewView->setDelegate(this);
    m_previewView->setDisabledTitle(disabledPreviewTitle());
    m_previewView->setEnabled(false);
    QTKBorderView *background = makePreviewBackground(m_previewView);
    background->setBorderMode(13);
    background->setAutoFillBackground(true);
    QPalette palette = background->palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    background->setPalette(palette);
    background->resize(50, 50);

    m_docSplitView = new QTKSplitView;
    m_docSplitView->setVertical(true);
    // The delegate limits where the splitter can go; see
    // splitViewConstrainSplitPositionOfSubviewAt().
    m_docSplitView->setDelegate(this);
    m_docSplitView->setSmallMetalSplitter(true);
    m_docSplitView->addWidget(m_filesOutlineView);
    m_docSplitView->addWidget(background);
    m_docSplitView->setStretchFactor(0, 1);
    m_docSplitView->setStretchFactor(1, 1);

    auto *frame = new QTKBorderView;
    frame->setBorderMode(3);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 1, 0, 1);
    frameLayout->addWidget(m_docSplitView);

    pane->addSubview(bar);
    pane->addSubview(frame);
}

void QABAttachmentPane::setOwner(const AttachmentOwner &owner)
{
    // Makes sure the view is built, since the buttons, list and preview are used below without a
    // test.
    filesAttachmentView();
    const bool accepted = acceptsOwner(owner);
    // An owner the subclass does not take is replaced by an empty one, so the pane does not go on
    // showing the previous owner's files under a refused selection.
    QABAttachmentManager::setOwner(accepted ? owner : AttachmentOwner());
    if (accepted)
        m_addFileButton->setImages(image("AddWithArrowMetal"), image("AddWithArrowDown"));
    else
        m_addFileButton->setImages(image("AddWithArrowDisabled"), image("AddWithArrowDisabled"));
    m_addFileButton->setEnabled(accepted);
    m_previewView->setEnabled(accepted);

    emptyPreview();
    m_filesOutlineView->clearSelection();
    // The old preview and selection are cleared before the new owner's list is loaded, and the
    // header is expanded afterwards, when its rows exist.
    load();
    if (!attachedFiles().isEmpty())
        expandHeader();
    setRemoveActive(false);
}

void QABAttachmentPane::expandHeader()
{
    m_filesOutlineView->expand(headerIndex());
}

void QABAttachmentPane::selectLastRow()
{
    // Counts the rows below the header: with three attachments the last one is row 2. Selecting it
    // also updates the preview through the selection signal.
    const int count = rowCount(headerIndex());
    if (count == 0)
        return;
    const QModelIndex last = index(count - 1, 0, headerIndex());
    m_filesOutlineView->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
    m_filesOutlineView->scrollTo(last);
}

void QABAttachmentPane::addFileButtonActivated()
{
    if (!hasOwner())
        return;
    const OpenPanel &panel = openPanel();
    // Cancelling gives no value and ends the method before anything is saved or reloaded.
    const std::optional<QStringList> chosen = panel ? panel(window(), openPanelTitle(), openPanelMessage())
                                                    : runFileDialog(window(), openPanelTitle(), openPanelMessage());
    if (!chosen)
        return;
    for (const QString &path : *chosen)
        addAttachedFile(path);
    // Saved once after all chosen files are added, not once for each. The header is expanded last
    // because a reset of the model collapses the tree.
    save();
    reloadData();
    refreshOwnerViews();
    expandHeader();
}

void QABAttachmentPane::removeFileButtonActivated()
{
    const QModelIndexList selected = selectedIndexes();
    QStringList files;
    // The paths are collected before anything is removed, since the indexes may no longer fit the
    // list once it changes.
    for (const QModelIndex &item : selected)
        files.append(fileForIndex(item));
    for (const QString &file : files)
        removeAttachedFile(file);
    save();
    reloadData();
    if (!attachedFiles().isEmpty()) {
        expandHeader();
        // Moves the selection to the last remaining attachment, so the preview shows something and
        // the remove button can be used again at once.
        selectLastRow();
    } else {
        m_previewView->setImage({});
    }
    refreshOwnerViews();
}

void QABAttachmentPane::outlineViewDeleteItems(const QModelIndexList &)
{
    // The items passed in are not used; the current selection decides what is removed, as it does
    // for the button.
    removeFileButtonActivated();
}

void QABAttachmentPane::addURL()
{
    if (!hasOwner())
        return;
    // The base class comes first, as the title with the owner's name is then set on its sheet and
    // on the window around it.
    QABAttachmentManager::addURL();
    const QString title = Strings::format(abText("Attach URL to: %@"), ownerName());
    addURLSheetTitle()->setText(title);
    addURLSheetTitle()->window()->setWindowTitle(title);
}

void QABAttachmentPane::addURLOK()
{
    QABAttachmentManager::addURLOK();
    reloadData();
    expandHeader();
    selectLastRow();
    save();
    refreshOwnerViews();
}

bool QABAttachmentPane::outlineViewAcceptDrop(const QMimeData *data)
{
    const bool accepted = QABAttachmentManager::outlineViewAcceptDrop(data);
    save();
    refreshOwnerViews();
    expandHeader();
    // The answer is the base class's own; the outcome of the save does not enter it.
    return accepted;
}

void QABAttachmentPane::appendFilesFromDraggingInfo(const QMimeData *data)
{
    // Files dropped on the preview take the same path as those dropped on the list. Selecting the
    // last row then brings the end of the list into the preview.
    outlineViewAcceptDrop(data);
    selectLastRow();
}

bool QABAttachmentPane::outlineViewShouldSelectItem(const QModelIndex &item) const
{
    // Keeps the header out of the selection, so that the preview and the remove command deal with
    // attachments only.
    return !isCategory(item);
}

QVariant QABAttachmentPane::data(const QModelIndex &index, int role) const
{
    if (isCategory(index)) {
        // The empty value stops the base class from supplying an image for the header. Roles not
        // handled here, the text among them, still come from the base class.
        if (role == Qt::DecorationRole)
            return {};
        if (role == Qt::BackgroundRole)
            return QColor(0xe4, 0xe8, 0xee);
    }
    return QABAttachmentManager::data(index, role);
}

QString QABAttachmentPane::selectedFile() const
{
    // With several rows selected, the first one stands for all in the preview and in the menus. An
    // empty string means that nothing is selected.
    const QModelIndexList selected = selectedIndexes();
    return selected.isEmpty() ? QString() : fileForIndex(selected.first());
}

void QABAttachmentPane::setRemoveActive(bool active)
{
    // The flag, icon and enabled state change together here, and the flag is what the click
    // handler and removeButtonActive() read. The button must already exist.
    m_removeActive = active;
    QIcon icon = active ? image("RemoveMetal") : image("RemoveDisabled");
    if (active)
        icon.addFile(QStringLiteral(":/FileAttachment/RemoveDown.png"), {}, QIcon::Active);
    m_removeFileButton->setIcon(icon);
    m_removeFileButton->setEnabled(active);
}

void QABAttachmentPane::emptyPreview()
{
    m_previewView->setImage({});
    m_previewView->setTitle({});
}

void QABAttachmentPane::showWaiting()
{
    m_previewView->setImage(namedImage(QStringLiteral("image-loading"), QStringLiteral("wait")).pixmap(32, 32).toImage());
    m_previewView->setTitle(abText("Loading preview..."));
    // Created at first need and owned by this object. Callers use m_imagePreview right after this
    // method, so they have to call it before they request a picture.
    if (!m_imagePreview)
        m_imagePreview = new QTKImage(this);
}

void QABAttachmentPane::showIcon(const QString &path, const QString &title)
{
    m_previewView->setImage(imageForFile(path).pixmap(128, 128).toImage());
    m_previewView->setTitle(title);
}

QString QABAttachmentPane::dateText(const QDateTime &date)
{
    // Not every file system records a creation date, and a missing file has no dates at all; both
    // give an invalid date, shown as dashes.
    if (!date.isValid())
        return QStringLiteral("--");
    QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortTimeDateFormatString"));
    if (format.isEmpty())
        format = QStringLiteral("%m/%d/%y %H:%M");
    return QFK::descriptionWithLocalizedCalendarFormat(date.toLocalTime(), format);
}

void QABAttachmentPane::outlineViewSelectionDidChange()
{
    // Chooses the preview by the kind of attachment: address, local web page, text document, and
    // anything else as a picture. It runs after a model reset too, when the selection is gone and
    // the first branch clears the preview.
    const QString file = selectedFile();
    if (file.isEmpty()) {
        setRemoveActive(false);
        emptyPreview();
        return;
    }
    // Addresses are tested before suffixes, so an address ending in "html" is not taken for a
    // local file.
    if (isURL(file)) {
        showWaiting();
        m_imagePreview->imageFromURLToDelegate(file, this);
    } else if (endsWithAny(file, {"html", "htm"})) {
        showWaiting();
        // The answer comes back with this prefixed address and not the bare path, which is why
        // imagePreviewForURL() looks for the path inside the address.
        m_imagePreview->imageFromURLToDelegate(QStringLiteral("file://") + file, this);
    } else if (endsWithAny(file, {"doc", "txt", "rtf", "rtfd", "css"})) {
        const QFileInfo info(file);
        // A missing file counts as size 0, so a missing "txt" file is still sent on to be drawn
        // and does not take the branch for large texts.
        const qint64 size = info.exists() ? info.size() : 0;
        const QString modified = titlesLargeTextFiles() ? Strings::format(abText("Modified: %@"), dateText(info.lastModified()))
                                                        : QString();
        // Only "txt" and "css" files can pass. One of 999999 bytes is still drawn, one of 1000000
        // shows its icon, and a "doc" shows its icon at any size.
        if (size > LargestRenderedText || !endsWithAny(file, {"txt", "css"})) {
            // Word and RTF documents have no reader here: they show their icon as large texts do.
            showIcon(file, modified);
        } else {
            showWaiting();
            m_imagePreview->imageFromTextFileToDelegate(file, this);
        }
    } else {
        const QFileInfo info(file);
        // Each side is at least 128 before scaling to device pixels, so a small pane still gets a
        // usable picture. A preview of 300 by 100 at ratio 2 becomes 300 by 128, then 600 by 256.
        const QSize bounds = m_previewView->size().expandedTo(QSize(128, 128)) * m_previewView->devicePixelRatioF();
        const QImage picture = QTKImage::imageFromFile(file, bounds);
        const QString title = Strings::format(abText("Created: %@\nModified: %@"), dateText(info.birthTime()),
                                              dateText(info.lastModified()));
        // A file that gives no picture shows its icon instead, under the same dates.
        if (picture.isNull())
            showIcon(file, title);
        else {
            m_previewView->setImage(picture);
            m_previewView->setTitle(title);
        }
    }
    // Reached by every attachment, whatever its preview came to, so one that cannot be shown can
    // still be removed.
    setRemoveActive(true);
}

void QABAttachmentPane::imagePreviewForPath(const QImage &picture, const QString &path)
{
    // The picture may arrive after the user has selected something else. It is dropped unless its
    // path is still the selected one, or it would appear beside the wrong attachment.
    if (selectedFile() != path || selectedFile().isEmpty())
        return;
    m_previewView->setImage(picture);
    m_previewView->setTitle({});
}

void QABAttachmentPane::imagePreviewForURL(const QImage &picture, const QString &address)
{
    const QString file = selectedFile();
    if (file.isEmpty() || !address.contains(file))
        return;
    m_previewView->setImage(picture);
    m_previewView->setTitle({});
}

bool QABAttachmentPane::validateMenuItem(QAction *item)
{
    if (!hasOwner())
        return false;
    // Adding needs only an owner. The reveal and send commands also need a selected attachment
    // that is a file on disk and not an address.
    if (item != m_revealItem && item != m_sendItem)
        return true;
    const QString file = selectedFile();
    if (file.isEmpty())
        return false;
    // Stores the path for the item's own action, so checking an item also prepares it. Triggering
    // one that was not checked first would use an old or empty path.
    item->setData(file);
    return !isURL(file) && fileExists(file);
}

double QABAttachmentPane::splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition, int)
{
    const double width = splitView->width();
    // Keeps 100 pixels free on the right and 150 on the left. In a view 500 wide, a proposed 450
    // becomes 400, 90 becomes 150, and 300 stays.
    return proposedPosition > width - 100 ? width - 100 : std::max(proposedPosition, 150.0);
}

void QABAttachmentPane::saveFailed(const QString &reason)
{
    // Said once per run: the same cause would be told again at every change.
    if (toldFailure())
        return;
    // Set before the message is shown, so that another failed save while it is open does not bring
    // up a second one.
    toldFailure() = true;
    tellUser(abText("Your attachments cannot be saved."), reason);
}

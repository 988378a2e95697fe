/*
 * Keeps one owner's attachments as strings, either file paths or addresses containing "://", in a
 * map from category name to list, and presents that map as a two-level tree. The entry under
 * AllCategories holds no attachments: it is the ordered list of names behind the header rows.
 * load() copies the store's list into the map, edits change only the map, and save() replaces the
 * store's list with it, so setOwner has to come first. addAttachedFile and removeAttachedFile emit
 * no model signals; views catch up through reloadData().
 */
#include "Modules/FileAttachment/QABAttachmentManager.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Kits/QuillToolKit/QTKCompletionTextField.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Platform/StringTables.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

CW_REGISTER_CREATABLE_CLASS(QABAttachmentManager, AttachmentList);

// Serves as map key and as untranslated name at once; data() translates it for display only.
const QString QABAttachmentManager::AllAttachments = QStringLiteral("All Attachments");
const QString QABAttachmentManager::AllCategories = QStringLiteral("All Categories");
const QString QABAttachmentManager::URLColumn = QStringLiteral("URL");
// Looked at before the URLs of a drag, so a contact or task that also carries URLs is still
// refused.
const QStringList QABAttachmentManager::RefusedDragTypes = {QStringLiteral("QABUIDPerson"), QStringLiteral("QABUIDTask"),
                                                            QStringLiteral("text/vcard")};

namespace {

// Null when no store is registered; load() then shows an empty list and save() does nothing.
AttachmentModel *store()
{
    return ClassRegistry::find<AttachmentModel>(ClassName::QABAttachmentModel);
}

QFont systemFont(bool bold)
{
    QFont font = QApplication::font();
    font.setPointSize(11);
    font.setBold(bold);
    return font;
}

// Attachment rows carry the row of their category plus one; category rows carry 0.
constexpr quintptr CategoryId = 0;

} // namespace

QABAttachmentManager::QABAttachmentManager(QObject *parent)
    : QAbstractItemModel(parent)
{
    // Gives a new object its header row at once, so headerIndex() is valid before any load().
    flush();
}

QABAttachmentManager::~QABAttachmentManager()
{
    // The panel is made without a parent, so it is deleted here. If it has already gone with its
    // window the QPointer is null, and deleting null does nothing.
    delete m_addURLSheetPanel;
}

void QABAttachmentManager::setOwner(const AttachmentOwner &owner)
{
    m_owner = owner;
}

void QABAttachmentManager::load()
{
    // Stays empty without a store, without an owner or with a null contact or task, and then
    // replaces whatever list was there before.
    QStringList files;
    if (AttachmentModel *model = store()) {
        if (const auto *person = std::get_if<QCKPersonPtr>(&m_owner); person && *person)
            files = model->attachedFilesForContact(*person);
        else if (const auto *task = std::get_if<QVKCalendarTodoPtr>(&m_owner); task && *task)
            files = model->attachedFilesForTask(*task);
    }
    beginResetModel();
    // Only the files change; the list of category names was put in place by flush().
    m_categoriesToPathes.insert(AllAttachments, files);
    endResetModel();
}

void QABAttachmentManager::flush()
{
    beginResetModel();
    m_categoriesToPathes.clear();
    // Both entries are needed: without the list of names there would be no header row, and the
    // files would have no parent to appear under. The owner is left as it is.
    m_categoriesToPathes.insert(AllAttachments, {});
    m_categoriesToPathes.insert(AllCategories, {AllAttachments});
    endResetModel();
}

void QABAttachmentManager::save()
{
    AttachmentModel *model = store();
    if (!model)
        return;
    const QStringList files = attachedFiles();
    if (const auto *person = std::get_if<QCKPersonPtr>(&m_owner); person && *person) {
        // Clearing first makes the store's list match this one exactly, so attachments removed
        // here disappear there too. They are added back in list order.
        model->clearAttachedFilesForContact(*person);
        for (const QString &file : files)
            model->addAttachedFileToContact(file, *person);
    } else if (const auto *task = std::get_if<QVKCalendarTodoPtr>(&m_owner); task && *task) {
        model->clearAttachedFilesForTask(*task);
        for (const QString &file : files)
            model->addAttachedFileToTask(file, *task);
    }
    // Reached for an empty owner as well: neither branch above ran, but the store is still told to
    // write.
    const Status saved = model->save();
    if (!saved)
        saveFailed(saved.error());
}

// Does nothing here; a subclass overrides it to react to a failed save.
void QABAttachmentManager::saveFailed(const QString &)
{
}

void QABAttachmentManager::addAttachedFile(const QString &file)
{
    QStringList &files = m_categoriesToPathes[AllAttachments];
    // Duplicates are found by exact text, so two spellings of one path count as two attachments. A
    // repeated string keeps its first position.
    if (!files.contains(file))
        files.append(file);
}

void QABAttachmentManager::removeAttachedFile(const QString &file)
{
    m_categoriesToPathes[AllAttachments].removeAll(file);
}

QStringList QABAttachmentManager::attachedFiles() const
{
    return m_categoriesToPathes.value(AllAttachments);
}

QStringList QABAttachmentManager::attachedFilesForCategory(const QString &name) const
{
    // The entry under AllCategories holds category names, which must not be handed out as files.
    // An unknown name gives an empty list.
    return name == AllCategories ? QStringList() : m_categoriesToPathes.value(name);
}

void QABAttachmentManager::removeCategory(const QString &name)
{
    // This category has to stay, because load(), save() and the add and remove methods all work on
    // its list.
    if (name == AllAttachments) {
        QApplication::beep();
        return;
    }
    if (!categories().contains(name))
        return;
    // Attachment indexes carry their category's row, which shifts when an earlier category goes.
    // Resetting the model discards such indexes, and the name and its files are removed together
    // inside the reset.
    beginResetModel();
    m_categoriesToPathes[AllCategories].removeAll(name);
    m_categoriesToPathes.remove(name);
    endResetModel();
}

QString QABAttachmentManager::displayNameForFile(const QString &file) const
{
    return isURL(file) ? file : QFileInfo(file).fileName();
}

bool QABAttachmentManager::fileExists(const QString &file) const
{
    // A web address counts as existing without being contacted, so it can be opened and is not
    // drawn in red.
    return isURL(file) || QFileInfo::exists(file);
}

qint64 QABAttachmentManager::sizeOfFile(const QString &file)
{
    // A size of 0 makes displayTextForFile show the name alone.
    if (isURL(file))
        return 0;
    const QFileInfo info(file);
    return info.exists() ? info.size() : 0;
}

QString QABAttachmentManager::displayTextForFile(const QString &displayName, qint64 bytes)
{
    // Single precision, as the sizes have always been shown: 1,024,000 bytes are 1000.0 KB.
    const float size = float(bytes);
    // The change to MB comes above 1000 KB, not at 1024: 1,034,240 bytes are 1010 KB and read "1.0
    // MB". At the other end, 10 bytes are above zero and read "0.0 KB", while 0 bytes add no size
    // at all.
    const float kilobytes = size * (1.0f / 1024.0f);
    if (kilobytes > 1000.0f)
        return Strings::format(abText("%@<!--NB-->%0.1f MB"), displayName, double(kilobytes * (1.0f / 1024.0f)));
    if (kilobytes > 0.0f)
        return Strings::format(abText("%@<!--NB-->%0.1f KB"), displayName, double(kilobytes));
    return displayName;
}

QIcon QABAttachmentManager::namedImage(const QString &themeName, const QString &bundledName)
{
    // The bundled picture is used only when the icon theme lacks the name.
    return QIcon::fromTheme(themeName, QIcon(QStringLiteral(":/FileAttachment/%1.png").arg(bundledName)));
}

QIcon QABAttachmentManager::imageForFile(const QString &file) const
{
    if (isURL(file))
        return namedImage(QStringLiteral("text-html"), QStringLiteral("url"));
    // Existence is checked before the type lookup, so a missing file gets the warning picture
    // instead of an icon guessed from its name.
    const QFileInfo info(file);
    if (!info.exists())
        return namedImage(QStringLiteral("dialog-warning"), QStringLiteral("Alert16"));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // Tries the exact type's icon, then the generic one for its family; the file icon provider is
    // asked only when the theme has neither.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return icon.isNull() ? QFileIconProvider().icon(info) : icon;
}

void QABAttachmentManager::setOutlineView(QTreeView *view)
{
    m_outlineView = view;
}

void QABAttachmentManager::reloadData()
{
    // The empty reset makes attached views read everything again. Indexes taken before it are no
    // longer valid.
    beginResetModel();
    endResetModel();
}

QString QABAttachmentManager::fileForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == CategoryId)
        return {};
    // The id is the category's row plus one, so id 1 with row 2 means the third file of the first
    // category. A row beyond the list gives an empty string.
    const QString category = categories().value(int(index.internalId() - 1));
    return m_categoriesToPathes.value(category).value(index.row());
}

QModelIndexList QABAttachmentManager::selectedIndexes() const
{
    if (!m_outlineView || !m_outlineView->selectionModel())
        return {};
    // May include header rows, for which fileForIndex returns an empty string.
    return m_outlineView->selectionModel()->selectedRows();
}

void QABAttachmentManager::scrollToLastAttachment()
{
    if (!m_outlineView)
        return;
    // With three attachments the last one is row 2; an empty list has nothing to scroll to.
    const int count = rowCount(headerIndex());
    if (count > 0)
        m_outlineView->scrollTo(index(count - 1, 0, headerIndex()));
}

QWidget *QABAttachmentManager::window() const
{
    // Without an outline the active window is used, which may be null.
    return m_outlineView ? m_outlineView->window() : QApplication::activeWindow();
}

void QABAttachmentManager::tellUser(const QString &title, const QString &reason) const
{
    Alert alert;
    alert.title = title;
    alert.message = reason;
    alert.begin(window());
}

void QABAttachmentManager::outlineViewActivatedItems(const QModelIndexList &items)
{
    for (const QModelIndex &item : items) {
        const QString file = fileForIndex(item);
        // Header rows and missing files are passed over silently; the alert is only for an
        // attachment that was tried and could not be opened.
        if (file.isEmpty() || !fileExists(file))
            continue;
        const Desktop::Outcome tell = Alert::failureTeller(
            window(), Strings::format(abText("The attachment “%@” cannot be opened."), displayNameForFile(file)));
        if (isURL(file))
            Desktop::openUrl(QUrl(file), this, tell);
        else
            Desktop::openDocument(file, this, tell);
    }
}

void QABAttachmentManager::outlineViewDeleteItems(const QModelIndexList &items)
{
    // Files are collected by name before any is removed, because an index finds its file by row.
    // With a, b and c in the list and rows 0 and 1 to delete, removing a at once would make row 1
    // mean c.
    QStringList files;
    for (const QModelIndex &item : items) {
        if (isCategory(item))
            removeCategory(data(item, Qt::EditRole).toString());
        else
            files.append(fileForIndex(item));
    }
    for (const QString &file : files)
        removeAttachedFile(file);
    reloadData();
}

bool QABAttachmentManager::outlineViewShouldSelectItem(const QModelIndex &) const
{
    // Headers can be selected too; flags() asks this method, so an override changes what the view
    // allows.
    return true;
}

bool QABAttachmentManager::outlineViewValidateDrop(const QMimeData *data) const
{
    // Without an owner there is nothing to attach to, so the drop is refused.
    if (!hasOwner() || !data)
        return false;
    for (const QString &type : RefusedDragTypes) {
        if (data->hasFormat(type))
            return false;
    }
    return data->hasUrls();
}

bool QABAttachmentManager::outlineViewAcceptDrop(const QMimeData *data)
{
    // Checks only that URLs are present. The owner and the refused types are checked by
    // outlineViewValidateDrop, which callers have to ask first, as dropMimeData does.
    if (!data || !data->hasUrls())
        return false;
    QStringList fileNames;
    QStringList addresses;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
        else
            addresses.append(url.toString());
    }
    // Local files go in before web addresses, whatever their order in the drop.
    for (const QString &file : fileNames)
        addAttachedFile(file);
    for (const QString &address : addresses) {
        if (!address.isEmpty() && !address.startsWith(QLatin1String("file://")))
            addAttachedFile(address);
    }
    // The rows have to be announced before scrolling, since adding the files sent no signal to the
    // view.
    reloadData();
    scrollToLastAttachment();
    return true;
}

QMenu *QABAttachmentManager::outlineViewMenu()
{
    auto *menu = new QMenu(tasksText("Attachment OutlineView Contextual Menu"));
    QAction *reveal = menu->addAction(tasksText("Reveal in Finder"));
    QAction *send = menu->addAction(tasksText("Send Attachment by Email"));
    // Both actions start disabled and are enabled only for a single selected local file that
    // exists. A header row yields an empty name and a web address has no place in the file system.
    reveal->setEnabled(false);
    send->setEnabled(false);
    const QModelIndexList selected = selectedIndexes();
    if (selected.size() == 1) {
        const QString file = fileForIndex(selected.first());
        if (!file.isEmpty() && !isURL(file) && fileExists(file)) {
            // The path is stored in the action, so a later change of selection does not alter what
            // the menu acts on.
            reveal->setData(file);
            send->setData(file);
            reveal->setEnabled(true);
            send->setEnabled(true);
        }
    }
    connect(reveal, &QAction::triggered, this, [this, reveal] { revealAttachmentsInFinder(reveal->data().toString()); });
    connect(send, &QAction::triggered, this, [this, send] { sendEmailActivated(send->data().toString()); });
    return menu;
}

void QABAttachmentManager::revealAttachmentsInFinder(const QString &path)
{
    if (path.isEmpty())
        return;
    Desktop::revealInFileManager(
        path, this,
        Alert::failureTeller(window(), Strings::format(abText("The attachment \"%@\" cannot be shown."), displayNameForFile(path))));
}

void QABAttachmentManager::sendEmailActivated(const QString &path)
{
    auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController);
    if (!documents || path.isEmpty())
        return;
    QCMKEmail email;
    QStringList recipients;
    // Only a contact supplies a recipient; mail for a task's attachment starts without one.
    if (const auto *person = std::get_if<QCKPersonPtr>(&m_owner); person && *person) {
        const QVariant emails = (*person)->objectForKey(kABEmailProperty);
        // The property may be absent or of another type, and the primary value may be empty; in
        // each case the message opens without a recipient.
        if (emails.canConvert<QCKMultiValue>()) {
            const QString primary = emails.value<QCKMultiValue>().primaryValue().toString();
            if (!primary.isEmpty())
                recipients.append(primary);
        }
    }
    if (!recipients.isEmpty())
        static_cast<void>(email.setValueForProperty(recipients, kQCMKEmailRecipientsProperty));
    static_cast<void>(email.setValueForProperty(QStringList{path}, kQCMKEmailFilesProperty));
    static_cast<void>(email.setValueForProperty(QStringLiteral("0"), kQCMKEmailEditionModeProperty));
    MessageDocument *document = documents->openUntitledDocumentOfTypeDisplayEmail(QStringLiteral("CW7Email"), true, email);
    if (!document)
        return;
    // The delegate is optional: without one registered the message stays open as it is.
    if (auto *delegate = ClassRegistry::find<QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates))
        document->setDocDelegate(delegate);
}

void QABAttachmentManager::loadAttachmentInterface()
{
    // The interface "Attachment": the add-URL sheet.
    m_addURLSheetPanel = new QDialog;
    m_addURLSheetPanel->setObjectName(QStringLiteral("Attachment"));
    m_addURLSheetPanel->setWindowTitle(abText("Add an URL"));
    m_addURLSheetTitle = new QLabel(m_addURLSheetPanel);
    // Plain text keeps markup characters in a title from being interpreted.
    m_addURLSheetTitle->setTextFormat(Qt::PlainText);
    QFont bold = m_addURLSheetTitle->font();
    bold.setBold(true);
    m_addURLSheetTitle->setFont(bold);
    m_addURLSheetTextField = new QTKCompletionTextField(m_addURLSheetPanel);
    m_addURLSheetTextField->setMinimumWidth(320);
    m_addURLSheetTextField->setPlaceholderText(QStringLiteral("https://"));
    auto *buttons = new QDialogButtonBox(m_addURLSheetPanel);
    m_addURLSheetCancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_addURLSheetOKButton = buttons->addButton(QDialogButtonBox::Ok);
    m_addURLSheetOKButton->setDefault(true);
    auto *layout = new QVBoxLayout(m_addURLSheetPanel);
    layout->addWidget(m_addURLSheetTitle);
    layout->addWidget(m_addURLSheetTextField);
    layout->addWidget(buttons);
    // Called through a lambda on this object, so an override of addURLOK in a subclass is the one
    // that runs.
    connect(m_addURLSheetOKButton, &QPushButton::clicked, this, [this] { addURLOK(); });
    connect(m_addURLSheetCancelButton, &QPushButton::clicked, this, [this] { addURLCancel(); });

    QAction *right = m_addURLSheetTextField->rightActionButton();
    right->setEnabled(false);
    // The left button opens the typed address for a look without attaching it; the right one is
    // not used and stays disabled.
    QAction *left = m_addURLSheetTextField->leftActionButton();
    left->setEnabled(true);
    left->setIcon(namedImage(QStringLiteral("text-html"), QStringLiteral("url")));
    left->setToolTip(Strings::localized("QABKStrings", QStringLiteral("Visit the web page")));
    connect(left, &QAction::triggered, this, [this] { launchURLActivated(); });
}

void QABAttachmentManager::addURL()
{
    // True on first use, and again when an earlier panel was destroyed with its window, as the
    // QPointer then reads null.
    if (!m_addURLSheetPanel)
        loadAttachmentInterface();
    m_addURLSheetTextField->clear();
    // launchURLActivated takes the modified flag as a sign that the user has typed something, so
    // each showing starts with it off.
    m_addURLSheetTextField->setModified(false);
    Sheet::begin(m_addURLSheetPanel, window());
}

void QABAttachmentManager::launchURLActivated()
{
    if (!m_addURLSheetPanel || !m_addURLSheetTextField->isModified())
        return;
    const QString text = m_addURLSheetTextField->text();
    // Only a text without any scheme gets "http://".
    const QString address = isURL(text) ? text : QStringLiteral("http://") + text;
    Desktop::openUrl(QUrl(address), this,
                     Alert::failureTeller(window(), Strings::format(abText("The address “%@” cannot be opened."), address)));
}

void QABAttachmentManager::addURLOK()
{
    const QString text = m_addURLSheetPanel ? m_addURLSheetTextField->text() : QString();
    if (!text.isEmpty() && !text.startsWith(QLatin1String("file://")))
        addAttachedFile(isURL(text) ? text : QStringLiteral("http://") + text);
    // The sheet closes whether or not the text was accepted.
    addURLCancel();
}

void QABAttachmentManager::addURLCancel()
{
    if (m_addURLSheetPanel)
        Sheet::end(m_addURLSheetPanel, 0);
}

QModelIndex QABAttachmentManager::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, CategoryId);
    // Example: the third file under the first header has parent row 0 and becomes row 2 with id 1.
    // Adding one keeps 0 free to mark header rows.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex QABAttachmentManager::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == CategoryId)
        return {};
    // Undoes the encoding of index(): id 1 leads back to header row 0.
    return createIndex(int(child.internalId() - 1), 0, CategoryId);
}

int QABAttachmentManager::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(categories().size());
    // Attachments are leaves; only the root and the headers have rows beneath them.
    if (parent.internalId() != CategoryId)
        return 0;
    return int(m_categoriesToPathes.value(categories().value(parent.row())).size());
}

int QABAttachmentManager::columnCount(const QModelIndex &) const
{
    return 1;
}

bool QABAttachmentManager::hasChildren(const QModelIndex &parent) const
{
    // A header claims children even when its list is empty, so here hasChildren() can be true
    // while rowCount() is 0.
    return !parent.isValid() || parent.internalId() == CategoryId;
}

QVariant QABAttachmentManager::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isCategory(index)) {
        const QString name = categories().value(index.row());
        switch (role) {
        case Qt::EditRole:
            // The raw name, not the translated text, because outlineViewDeleteItems passes it to
            // removeCategory as a key.
            return name;
        case Qt::DisplayRole:
            // The count is added to the translated name, so three files give a text ending in "
            // (3)".
            return Strings::format(QStringLiteral("%@ (%u)"), tasksText(name.toUtf8().constData()),
                                   uint(m_categoriesToPathes.value(name).size()));
        case Qt::DecorationRole:
            return namedImage(QStringLiteral("mail-attachment"), QStringLiteral("attachment_header"));
        case Qt::FontRole:
            return systemFont(true);
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        default:
            return {};
        }
    }
    // File details are not cached: size, icon and colour are read from the file system at each
    // request, so a file that has vanished turns red the next time its row is drawn.
    const QString file = fileForIndex(index);
    switch (role) {
    case Qt::EditRole:
        return file;
    case Qt::DisplayRole:
        return displayTextForFile(displayNameForFile(file), sizeOfFile(file));
    case Qt::ToolTipRole:
        return file;
    case Qt::DecorationRole:
        return imageForFile(file);
    case Qt::FontRole:
        return systemFont(false);
    case Qt::ForegroundRole:
        return fileExists(file) ? QColor(Qt::black) : QColor(Qt::red);
    default:
        return {};
    }
}

Qt::ItemFlags QABAttachmentManager::flags(const QModelIndex &index) const
{
    // Set for the invalid index too, which lets the empty area below the rows take drops.
    Qt::ItemFlags flags = Qt::ItemIsDropEnabled;
    if (!index.isValid())
        return flags;
    flags |= Qt::ItemIsEnabled;
    if (outlineViewShouldSelectItem(index))
        flags |= Qt::ItemIsSelectable;
    return flags;
}

QStringList QABAttachmentManager::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions QABAttachmentManager::supportedDropActions() const
{
    // Copy only: the list stores a path, so the source must not treat the drop as a move and
    // remove the file.
    return Qt::CopyAction;
}

bool QABAttachmentManager::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // The position is ignored, so the answer is the same over a header, a file or empty space.
    return outlineViewValidateDrop(data);
}

bool QABAttachmentManager::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    // Every drop goes to the end of the header's list, whatever row it was aimed at.
    return outlineViewValidateDrop(data) && outlineViewAcceptDrop(data);
}

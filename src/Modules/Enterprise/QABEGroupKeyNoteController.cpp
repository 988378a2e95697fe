#include "Modules/Enterprise/QABEGroupKeyNoteController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Modules/Enterprise/QABEGroupEditionController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SizeKey = QStringLiteral("QABContactWebView");
const QString FontBiggerNotification = QStringLiteral("QABContactWebViewFontBiggerNotification");
const QString FontSmallerNotification = QStringLiteral("QABContactWebViewFontSmallerNotification");
constexpr int LargestStep = 1;
constexpr int SmallestStep = -2;

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

} // namespace

QABEGroupKeyNoteController::QABEGroupKeyNoteController(bool readOnly) : m_readOnly(readOnly)
{
    buildWindow();
    m_currentSizeIndex = int(std::clamp<qint64>(UserDefaults::standardUserDefaults()->integerForKey(SizeKey), SmallestStep, LargestStep));
    NotificationCenter::defaultCenter()->addObserver(this, FontBiggerNotification, nullptr,
                                                     [this](const Notification &) { fontBigger(); });
    NotificationCenter::defaultCenter()->addObserver(this, FontSmallerNotification, nullptr,
                                                     [this](const Notification &) { fontSmaller(); });
}

QABEGroupKeyNoteController::~QABEGroupKeyNoteController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    delete m_editionController;
    delete egroupWindow_;
}

QWidget *QABEGroupKeyNoteController::egroupWindow() const
{
    return egroupWindow_;
}

void QABEGroupKeyNoteController::buildWindow()
{
    ItemWindow::Question question{abString("Do you want to save the changes you made to the enterprise group?"),
                                  QABKLabels::text("Your changes will be lost if you don't save them."),
                                  QABKLabels::text("Save"), QABKLabels::text("Cancel"), QABKLabels::text("Don't Save")};
    ItemWindow::Hooks hooks;
    hooks.isEdited = [this] { return m_documentEdited; };
    hooks.closingUnedited = [this] {
        if (m_isEditing)
            (void)leaveEditMode(false);
    };
    hooks.save = [this] { return saveDocument(); };
    hooks.discard = [this] {
        if (m_isEditing)
            (void)leaveEditMode(false);
        setDocumentEdited(false);
    };
    hooks.keepOpen = [this] { emit closeCancelled(this); };
    hooks.willClose = [this] {
        if (m_editionController)
            m_editionController->windowWillClose();
        emit windowWillClose(this);
    };
    egroupWindow_ = new ItemWindow(std::move(question), std::move(hooks));
    egroupWindow_->setObjectName(QStringLiteral("QABEGroupWindow"));
    egroupWindow_->setWindowIcon(QIcon(QStringLiteral(":/Enterprise/EnterGroup.png")));
    egroupWindow_->setMinimumSize(400, 400);
    auto *layout = new QVBoxLayout(egroupWindow_);
    layout->setContentsMargins(5, 4, 5, 4);

    labelButton_ = new QToolButton(egroupWindow_);
    labelButton_->setPopupMode(QToolButton::InstantPopup);
    labelButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    labelButton_->setToolTip(abString("Set Category for Enterprise Group"));
    labelButton_->setAccessibleName(labelButton_->toolTip());
    labelButton_->setFocusPolicy(Qt::StrongFocus);
    labelButton_->setMinimumWidth(140);
    labelButton_->setVisible(false);
    labelButton_->setEnabled(false);
    m_labelMenuButton.emplace(labelButton_, egroupWindow_);
    auto *top = new QHBoxLayout;
    top->addWidget(labelButton_);
    top->addStretch(1);
    layout->addLayout(top);

    m_pages = new QStackedWidget(egroupWindow_);
    egroupBorderWebView_ = new QWidget(m_pages);
    auto *frame = new QVBoxLayout(egroupBorderWebView_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    egroupWebView_ = new HtmlView(egroupBorderWebView_);
    egroupWebView_->setAccessibleName(abString("Enterprise Group"));
    modeNavigBar_ = new QTKNavigationBar(egroupBorderWebView_);
    modeNavigBar_->setImagePosition(QTKNavigationBar::ImageLeft);
    modeNavigBar_->addButtonWithTitleWithImageWithTargetWithAction(
        abString("Overview"), QIcon(QStringLiteral(":/Enterprise/OverviewEnterpriseGroup.png")), this,
        [this](QObject *) { overviewActivated(); });
    modeNavigBar_->addButtonWithTitleWithImageWithTargetWithAction(
        abString("Details"), QIcon(QStringLiteral(":/Enterprise/DetailsEnterpriseGroup.png")), this,
        [this](QObject *) { detailsActivated(); });
    modeNavigBar_->highlightButtonAtIndex(0);
    frame->addWidget(egroupWebView_, 1);
    frame->addWidget(modeNavigBar_);
    m_pages->addWidget(egroupBorderWebView_);
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    cardOriginImage_ = new QLabel(egroupWindow_);
    cardOriginImage_->setFixedSize(16, 16);
    cardOriginTextField_ = new QLabel(abString("Local Enterprise Group"), egroupWindow_);
    actionButton_ = new QToolButton(egroupWindow_);
    actionButton_->setPopupMode(QToolButton::InstantPopup);
    actionButton_->setIcon(QIcon::fromTheme(QStringLiteral("open-menu")));
    actionButton_->setText(abString("Actions"));
    actionButton_->setToolButtonStyle(actionButton_->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    actionButton_->setToolTip(abString("Actions"));
    actionButton_->setAccessibleName(actionButton_->toolTip());
    auto *actions = new QMenu(actionButton_);
    actions->addAction(abString("Larger Text"), QKeySequence::ZoomIn, this, [] {
        NotificationCenter::defaultCenter()->postNotification(FontBiggerNotification);
    });
    actions->addAction(abString("Smaller Text"), QKeySequence::ZoomOut, this, [] {
        NotificationCenter::defaultCenter()->postNotification(FontSmallerNotification);
    });
    actionButton_->setMenu(actions);
    egroupWindow_->addActions(actions->actions());
    editionButton_ = new QToolButton(egroupWindow_);
    editionButton_->setIcon(QIcon::fromTheme(QStringLiteral("document-edit"), QABKLabels::icon(QStringLiteral("EditNormal"))));
    editionButton_->setText(QABKLabels::text("Edit"));
    editionButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editionButton_->setToolTip(abString("Edit Group"));
    editionButton_->setAccessibleName(editionButton_->toolTip());
    editionButton_->setCheckable(true);
    editionButton_->setFocusPolicy(Qt::StrongFocus);
    connect(editionButton_, &QToolButton::clicked, this, [this] { editGroup(); });
    bottom->addWidget(cardOriginImage_);
    bottom->addWidget(cardOriginTextField_);
    bottom->addStretch(1);
    bottom->addWidget(actionButton_);
    bottom->addWidget(editionButton_);
    layout->addLayout(bottom);

    egroupWindow_->addEditingShortcuts([this] {
                                           if (!m_isEditing)
                                               editGroup();
                                       },
                                       [this] {
                                           if (m_isEditing)
                                               (void)saveDocument();
                                       },
                                       [this] {
                                           // Escape never drops changes unasked: it only leaves an unchanged editor.
                                           if (m_isEditing && !m_documentEdited)
                                               (void)leaveEditMode(false);
                                       });
    egroupWindow_->addShortcut({QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { overviewActivated(); });
    egroupWindow_->addShortcut({QKeySequence(Qt::CTRL | Qt::Key_2)}, [this] { detailsActivated(); });
    editionButton_->setVisible(!m_readOnly);
    egroupWindow_->resize(400, 400);
}

void QABEGroupKeyNoteController::setDisplayedGroup(const QCKOrganizationGroupPtr &group)
{
    if (!group)
        return;
    m_displayedGroup = group;
    loadCurrentPage();
    QString name = group->orgContact()->valueForProperty(kABOrganizationProperty).toString();
    if (name.isEmpty() && group->groupRef())
        name = group->groupRef()->valueForProperty(kABGroupNameProperty).toString();
    updateTitle(name.isEmpty() ? Strings::localized("QCKStrings", QStringLiteral("No Organization Name")) : name);
}

void QABEGroupKeyNoteController::updateTitle(const QString &title)
{
    egroupWindow_->setWindowTitle(title + QStringLiteral("[*]"));
}

void QABEGroupKeyNoteController::setOriginWithStringWithPicture(const QString &, const QString &text, const QImage &picture)
{
    cardOriginTextField_->setText(text);
    ItemWindow::showOriginPicture(cardOriginImage_, picture);
    labelButton_->setVisible(!m_readOnly);
    labelButton_->setEnabled(!m_readOnly);
}

QString QABEGroupKeyNoteController::originString() const
{
    return cardOriginTextField_->text();
}

void QABEGroupKeyNoteController::setMenuForLabelButton(QMenu *menu)
{
    m_labelMenuButton->setMenu(menu);
}

void QABEGroupKeyNoteController::changeLabelWithValue(const QString &title)
{
    labelButton_->setText(title);
}

void QABEGroupKeyNoteController::setDocumentEdited(bool edited)
{
    m_documentEdited = edited;
    egroupWindow_->setWindowModified(edited);
}

void QABEGroupKeyNoteController::loadFromGroup(const QCKOrganizationGroupPtr &group)
{
    if (m_editionController)
        m_editionController->loadFromGroup(group);
}

// Pages.

void QABEGroupKeyNoteController::loadCurrentPage()
{
    if (!m_displayedGroup)
        return;
    const QUrl url = m_showsOverview ? m_displayedGroup->groupOverviewURL() : m_displayedGroup->groupDetailsURL();
    if (url.isEmpty() || !egroupWebView_->showFile(url.toLocalFile()))
        egroupWebView_->setPlainText(QString());
    if (!m_firstPageLoaded) {
        // The first page takes the stored text size.
        m_firstPageLoaded = true;
        const int steps = m_currentSizeIndex - m_appliedSizeIndex;
        if (steps > 0)
            egroupWebView_->zoomIn(steps);
        else if (steps < 0)
            egroupWebView_->zoomOut(-steps);
        m_appliedSizeIndex = m_currentSizeIndex;
    }
}

void QABEGroupKeyNoteController::overviewActivated()
{
    modeNavigBar_->highlightButtonAtIndex(0);
    m_showsOverview = true;
    loadCurrentPage();
}

void QABEGroupKeyNoteController::detailsActivated()
{
    modeNavigBar_->highlightButtonAtIndex(1);
    m_showsOverview = false;
    loadCurrentPage();
}

void QABEGroupKeyNoteController::reloadGroupWebView()
{
    if (!m_displayedGroup)
        return;
    m_displayedGroup->removeURLs();
    loadCurrentPage();
}

void QABEGroupKeyNoteController::fontBigger()
{
    if (!m_displayedGroup || m_currentSizeIndex >= LargestStep)
        return;
    ++m_currentSizeIndex;
    ++m_appliedSizeIndex;
    egroupWebView_->zoomIn(1);
    UserDefaults::standardUserDefaults()->setIntegerForKey(m_currentSizeIndex, SizeKey);
}

void QABEGroupKeyNoteController::fontSmaller()
{
    if (!m_displayedGroup || m_currentSizeIndex <= SmallestStep)
        return;
    --m_currentSizeIndex;
    --m_appliedSizeIndex;
    egroupWebView_->zoomOut(1);
    UserDefaults::standardUserDefaults()->setIntegerForKey(m_currentSizeIndex, SizeKey);
}

// Edit mode.

void QABEGroupKeyNoteController::editGroup()
{
    if (m_isEditing)
        (void)leaveEditMode(true);
    else
        enterEditMode();
}

bool QABEGroupKeyNoteController::saveDocument()
{
    if (!m_isEditing)
        return true;
    return leaveEditMode(true);
}

void QABEGroupKeyNoteController::enterEditMode()
{
    if (m_readOnly || m_isEditing || !m_displayedGroup) {
        editionButton_->setChecked(m_isEditing);
        return;
    }
    m_isEditing = true;
    m_oldFrame = egroupWindow_->geometry();
    m_editionController = new QABEGroupEditionController;
    connect(m_editionController, &QABEGroupEditionController::edited, this, [this] { setDocumentEdited(true); });
    connect(m_editionController, &QABEGroupEditionController::titleChanged, this, &QABEGroupKeyNoteController::updateTitle);
    m_editionController->loadFromGroup(m_displayedGroup);
    m_pages->addWidget(m_editionController->editionView());
    m_pages->setCurrentWidget(m_editionController->editionView());
    // The window takes the editor's size and keeps it while editing.
    egroupWindow_->setMinimumSize(0, 0);
    const QSize size = egroupWindow_->sizeHint().expandedTo(QSize(400, 400));
    egroupWindow_->setFixedSize(size);
    editionButton_->setChecked(true);
    m_editionController->groupNameTextField()->setFocus(Qt::OtherFocusReason);
    m_editionController->groupNameTextField()->selectAll();
}

bool QABEGroupKeyNoteController::leaveEditMode(bool save)
{
    if (!m_isEditing)
        return true;
    if (save && m_documentEdited) {
        if (const Status saved = m_editionController->saveToGroup(m_displayedGroup); !saved) {
            showProblem(abString("The enterprise group cannot be saved."), saved.error());
            editionButton_->setChecked(true);
            return false;
        }
        if (!storeGroup()) {
            editionButton_->setChecked(true);
            return false;
        }
    }
    m_pages->setCurrentWidget(egroupBorderWebView_);
    m_pages->removeWidget(m_editionController->editionView());
    QABEGroupEditionController *editor = m_editionController;
    m_editionController = nullptr;
    // The editor owns its view; the window must not delete it first.
    editor->editionView()->hide();
    editor->editionView()->setParent(nullptr);
    editor->deleteLater();
    egroupWindow_->setMinimumSize(400, 400);
    egroupWindow_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    egroupWindow_->resize(m_oldFrame.size());
    editionButton_->setChecked(false);
    setDocumentEdited(false);
    m_isEditing = false;
    setDisplayedGroup(m_displayedGroup);
    return true;
}

bool QABEGroupKeyNoteController::storeGroup()
{
    const QCKOrganizationGroupPtr group = m_displayedGroup;
    const QCKGroupPtr record = group->groupRef();
    auto *mode = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    auto *pane = mode ? dynamic_cast<EnterpriseGroupPane *>(mode->groupController()) : nullptr;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    if (record && !book->recordForUniqueId(record->uniqueId())) {
        const bool added = pane ? pane->addGroupFromEGroupToAddressBook(record) : book->addRecord(record);
        if (!added) {
            showProblem(abString("The enterprise group cannot be saved."),
                        abString("The address book refused the new group."));
            return false;
        }
    }
    auto *groups = ClassRegistry::find<EnterpriseGroups>(ClassName::QABEnterpriseGroupController);
    auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    if (groups && store) {
        // A group the store does not hold yet joins it; the store is written either way.
        const bool written = groups->containsGroupUID(group->uniqueId()) ? store->save() : groups->addEnterpriseGroup(group);
        if (!written) {
            showProblem(abString("The enterprise group cannot be saved."),
                        abString("The enterprise groups file could not be written. Your changes are still in the window: try again."));
            return false;
        }
    }
    group->removeURLs();
    if (pane)
        pane->enterpriseGroupWasSaved(group);
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
    return true;
}

void QABEGroupKeyNoteController::showProblem(const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.begin(egroupWindow_);
}

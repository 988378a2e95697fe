/*
 * Shows one enterprise group in a window as either of two web pages and swaps in an editing form
 * on request. Page loading, text zoom and edit mode need a group from setDisplayedGroup and do
 * nothing before it. The form lives only while editing: enterEditMode creates it, its signals feed
 * the window's edited mark and title, and closeEditor lets it go. Saving runs from the form into
 * the group, then from the group into the address book and the enterprise store; a failure at
 * either stage keeps the form open.
 */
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
#include "Platform/Gui/ItemWindow.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SizeKey = QStringLiteral("QABContactWebView");
const QString FontBiggerNotification = QStringLiteral("QABContactWebViewFontBiggerNotification");
const QString FontSmallerNotification = QStringLiteral("QABContactWebViewFontSmallerNotification");
// Text size counts zoom steps from the view's own size, 0, so the range allows four sizes: -2, -1,
// 0 and 1.
constexpr int LargestStep = 1;
constexpr int SmallestStep = -2;

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

} // namespace

QABEGroupKeyNoteController::QABEGroupKeyNoteController(bool readOnly) : QTKItemWindowController(readOnly)
{
    buildWindow();
    // Clamped while still 64 bits wide, so a stored 7 becomes 1 and a stored -9 becomes -2 before
    // narrowing to int. The size reaches the view only with the first page.
    m_currentSizeIndex = int(std::clamp<qint64>(UserDefaults::standardUserDefaults()->integerForKey(SizeKey), SmallestStep, LargestStep));
    // Each window observes for itself, so a text size choice made in one window also reaches the
    // others.
    NotificationCenter::defaultCenter()->addObserver(this, FontBiggerNotification, nullptr,
                                                     [this](const Notification &) { fontBigger(); });
    NotificationCenter::defaultCenter()->addObserver(this, FontSmallerNotification, nullptr,
                                                     [this](const Notification &) { fontSmaller(); });
}

QABEGroupKeyNoteController::~QABEGroupKeyNoteController()
{
    // The observer lambdas hold a bare `this`; left registered, they would run on a destroyed
    // controller.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // The form has no QObject parent, so a controller destroyed during editing must delete it
    // here. After closeEditor the pointer is null and this does nothing.
    delete m_editionController;
}

void QABEGroupKeyNoteController::buildWindow()
{
    buildFrame({.question = {abString("Do you want to save the changes you made to the enterprise group?"),
                             QABKLabels::text("Your changes will be lost if you don't save them."),
                             QABKLabels::text("Save"), QABKLabels::text("Cancel"), QABKLabels::text("Don't Save")},
                .objectName = QStringLiteral("QABEGroupWindow"),
                .categoryToolTip = abString("Set Category for Enterprise Group"),
                .editText = QABKLabels::text("Edit"),
                .editToolTip = abString("Edit Group"),
                .editAccessibleName = abString("Edit Group"),
                .editFallbackIcon = QABKLabels::icon(QStringLiteral("EditNormal")),
                .editToggles = true,
                .escapeKeepsEdits = true});
    ItemWindow *window = itemWindow();
    window->setWindowIcon(QIcon(QStringLiteral(":/Enterprise/EnterGroup.png")));
    window->setMinimumSize(400, 400);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(5, 4, 5, 4);

    // The category button waits for the origin line.
    labelButton()->setMinimumWidth(140);
    labelButton()->setVisible(false);
    labelButton()->setEnabled(false);
    auto *top = new QHBoxLayout;
    top->addWidget(labelButton());
    top->addStretch(1);
    layout->addLayout(top);

    m_pages = new QStackedWidget(window);
    egroupBorderWebView_ = new QWidget(m_pages);
    auto *frame = new QVBoxLayout(egroupBorderWebView_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    egroupWebView_ = new HtmlView(egroupBorderWebView_);
    egroupWebView_->setAccessibleName(abString("Enterprise Group"));
    modeNavigBar_ = new QTKNavigationBar(egroupBorderWebView_);
    modeNavigBar_->setImagePosition(QTKNavigationBar::ImageLeft);
    // The order of adding fixes the button indexes: 0 is the overview and 1 the details, as
    // overviewActivated and detailsActivated expect.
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

    // The base version is named on purpose: this class's override would also show the category
    // button, which must stay hidden until an origin is set.
    QTKItemWindowController::setOriginWithStringWithPicture(QString(), abString("Local Enterprise Group"), QImage());
    actionButton_ = new QToolButton(window);
    actionButton_->setPopupMode(QToolButton::InstantPopup);
    actionButton_->setIcon(QIcon::fromTheme(QStringLiteral("open-menu")));
    actionButton_->setText(abString("Actions"));
    // The theme may lack this icon; the button then shows its text instead of staying blank.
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
    // Adding the actions to the window as well lets their zoom shortcuts work while the menu is
    // closed.
    window->addActions(actions->actions());
    QWidget::setTabOrder(actionButton_, editButton());
    layout->addLayout(originBar({}, {actionButton_}));

    window->addShortcut({QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { overviewActivated(); });
    window->addShortcut({QKeySequence(Qt::CTRL | Qt::Key_2)}, [this] { detailsActivated(); });
    window->resize(400, 400);
}

// A null group is ignored, so the window keeps the group it has. The title comes from the
// organization card, then from the address book group's name, then from a placeholder.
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

// Also receives the form's titleChanged, so during editing the title can differ from the group's
// stored name until setDisplayedGroup runs again.
void QABEGroupKeyNoteController::updateTitle(const QString &title)
{
    setWindowTitleText(title);
}

// An origin brings out the category button, but only in a window that is not read-only.
void QABEGroupKeyNoteController::setOriginWithStringWithPicture(const QString &origin, const QString &text, const QImage &picture)
{
    QTKItemWindowController::setOriginWithStringWithPicture(origin, text, picture);
    labelButton()->setVisible(!isReadOnly());
    labelButton()->setEnabled(!isReadOnly());
}

void QABEGroupKeyNoteController::loadFromGroup(const QCKOrganizationGroupPtr &group)
{
    // The form exists only in edit mode; at other times there is nothing to fill. The displayed
    // group stays the same either way.
    if (m_editionController)
        m_editionController->loadFromGroup(group);
}

// Pages.

void QABEGroupKeyNoteController::loadCurrentPage()
{
    if (!m_displayedGroup)
        return;
    const QUrl url = m_showsOverview ? m_displayedGroup->groupOverviewURL() : m_displayedGroup->groupDetailsURL();
    // An empty URL or a file that cannot be shown gives a blank page, so the previous page is not
    // mistaken for this one.
    if (url.isEmpty() || !egroupWebView_->showFile(url.toLocalFile()))
        egroupWebView_->setPlainText(QString());
    if (!m_firstPageLoaded) {
        // The first page takes the stored text size.
        m_firstPageLoaded = true;
        // Only the difference is zoomed: a stored -2 with 0 applied gives -2 steps, hence
        // zoomOut(2). Later loads skip this because fontBigger and fontSmaller move both indexes
        // together.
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
    // The group's page URLs are dropped first, so loadCurrentPage has to ask the group for them
    // again.
    m_displayedGroup->removeURLs();
    loadCurrentPage();
}

// At step 0 this zooms once and stores 1; the next call returns at the limit. Both indexes move
// together, so the one always tells what the view already shows.
void QABEGroupKeyNoteController::fontBigger()
{
    if (!m_displayedGroup || m_currentSizeIndex >= LargestStep)
        return;
    ++m_currentSizeIndex;
    ++m_appliedSizeIndex;
    egroupWebView_->zoomIn(1);
    UserDefaults::standardUserDefaults()->setIntegerForKey(m_currentSizeIndex, SizeKey);
}

// Mirrors fontBigger: from -1 it zooms out once and stores -2, and there it stops.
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
    // While editing, the edit button means save, and the form closes only if saveDocument
    // succeeds.
    if (m_isEditing)
        saveDocument();
    else
        enterEditMode();
}

// True means no edits are left waiting, which includes not being in edit mode. A form without
// edits closes with nothing written.
bool QABEGroupKeyNoteController::saveDocument()
{
    if (!m_isEditing)
        return true;
    if (isDocumentEdited()) {
        // The form goes into the group first because storeGroup stores what the group holds. If
        // storeGroup then fails, the edited mark is still set, so another save repeats both steps.
        if (const Status saved = m_editionController->saveToGroup(m_displayedGroup); !saved) {
            tellProblem(abString("The enterprise group cannot be saved."), saved.error());
            updateEditButtons();
            return false;
        }
        if (!storeGroup()) {
            updateEditButtons();
            return false;
        }
    }
    closeEditor();
    return true;
}

void QABEGroupKeyNoteController::enterEditMode()
{
    // A refused request still updates the buttons, so they match the mode the window is really in.
    if (isReadOnly() || m_isEditing || !m_displayedGroup) {
        updateEditButtons();
        return;
    }
    m_isEditing = true;
    ItemWindow *window = itemWindow();
    // Taken before the form changes the window's size; closeEditor needs it to go back.
    m_oldFrame = window->geometry();
    m_editionController = new QABEGroupEditionController;
    // Connected before loading, so a title sent while the form fills already reaches the window.
    connect(m_editionController, &QABEGroupEditionController::edited, this, [this] { setDocumentEdited(true); });
    connect(m_editionController, &QABEGroupEditionController::titleChanged, this, &QABEGroupKeyNoteController::updateTitle);
    m_editionController->loadFromGroup(m_displayedGroup);
    m_pages->addWidget(m_editionController->editionView());
    m_pages->setCurrentWidget(m_editionController->editionView());
    // The window takes the editor's size and keeps it while editing.
    window->setMinimumSize(0, 0);
    // The form's hint counts only above 400 in each direction: 380 by 520 becomes 400 by 520.
    const QSize size = window->sizeHint().expandedTo(QSize(400, 400));
    window->setFixedSize(size);
    updateEditButtons();
    m_editionController->groupNameTextField()->setFocus(Qt::OtherFocusReason);
    m_editionController->groupNameTextField()->selectAll();
}

void QABEGroupKeyNoteController::closeEditor()
{
    if (!m_isEditing)
        return;
    m_pages->setCurrentWidget(egroupBorderWebView_);
    m_pages->removeWidget(m_editionController->editionView());
    // The member is cleared while a local pointer finishes the work, so loadFromGroup,
    // windowClosing and the destructor no longer reach a form that is on its way out.
    QABEGroupEditionController *editor = m_editionController;
    m_editionController = nullptr;
    // The editor owns its view; the window must not delete it first.
    editor->editionView()->hide();
    editor->editionView()->setParent(nullptr);
    // Deletion waits for the event loop, so form code still on the call stack can finish.
    editor->deleteLater();
    ItemWindow *window = itemWindow();
    // Both limits must be reset, since setFixedSize pinned the minimum and the maximum; resize
    // would otherwise have no effect.
    window->setMinimumSize(400, 400);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Only the old size returns; the window stays where the user moved it.
    window->resize(m_oldFrame.size());
    setDocumentEdited(false);
    m_isEditing = false;
    updateEditButtons();
    // Loads the page again and replaces the form's title with the name the group holds.
    setDisplayedGroup(m_displayedGroup);
}

void QABEGroupKeyNoteController::windowClosing()
{
    // Only an open form has list panels to release.
    if (m_editionController)
        m_editionController->windowWillClose();
}

// Stores the group in two places, address book first. False means the user has been told and the
// caller must keep the form open.
bool QABEGroupKeyNoteController::storeGroup()
{
    const QCKOrganizationGroupPtr group = m_displayedGroup;
    const QCKGroupPtr record = group->groupRef();
    auto *mode = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    // The pane is optional: it stays null when no address book controller is registered or its
    // group controller is of another kind.
    auto *pane = mode ? dynamic_cast<EnterpriseGroupPane *>(mode->groupController()) : nullptr;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // Only a record whose id the book does not know is added, so saving an existing group makes no
    // second entry. A retry after a failed store write skips this step too.
    if (record && !book->recordForUniqueId(record->uniqueId())) {
        const bool added = pane ? pane->addGroupFromEGroupToAddressBook(record) : book->addRecord(record);
        if (!added) {
            tellProblem(abString("The enterprise group cannot be saved."),
                        abString("The address book refused the new group."));
            return false;
        }
    }
    auto *groups = ClassRegistry::find<EnterpriseGroups>(ClassName::QABEnterpriseGroupController);
    auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
    // Both interfaces are needed, one to look up and add, the other to write; without them the
    // save goes on with the address book alone.
    if (groups && store) {
        // A group the store does not hold yet joins it; the store is written either way.
        const bool written = groups->containsGroupUID(group->uniqueId()) ? store->save() : groups->addEnterpriseGroup(group);
        if (!written) {
            tellProblem(abString("The enterprise group cannot be saved."),
                        abString("The enterprise groups file could not be written. Your changes are still in the window: try again."));
            return false;
        }
    }
    // Reached only after the writes succeeded: old page URLs go before the pane hears of the save
    // and before closeEditor loads the page again.
    group->removeURLs();
    if (pane)
        pane->enterpriseGroupWasSaved(group);
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
    return true;
}

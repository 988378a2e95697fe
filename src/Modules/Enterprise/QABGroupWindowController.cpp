/*
 * Opens, edits, reloads and closes the separate windows of enterprise groups through one
 * collection, m_windows, keyed by the group's unique id. Calls that open or edit a group end in
 * openGroup, which reuses the controller under that id or creates, wires and adopts a new one.
 * Calls that reload a group's page or label only look its controller up and do nothing when there
 * is none. Two notifications act on the open windows together: a category change rebuilds their
 * menus, a phone format change reloads their pages.
 */
#include "Modules/Enterprise/QABGroupWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Modules/Enterprise/QABEGroupKeyNoteController.h"
#include "Kits/QuillToolKit/QTKCategoryMenu.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"

#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABGroupWindowController, EnterpriseGroupWindowOpener, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
const QString PhoneFormattersChangedNotification = QStringLiteral("QABPhoneFormattersChangedNotification");

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

// A null group gives an empty id. openGroup returns on an empty id, so no controller is adopted
// under it.
QString uidOf(const QCKOrganizationGroupPtr &group)
{
    return group ? group->uniqueId() : QString();
}

QString labelTextFor(const QCKOrganizationGroupPtr &group)
{
    return QTKCategoryMenu::labelText(uidOf(group), abString("No Category"));
}

} // namespace

QABGroupWindowController::QABGroupWindowController() : m_windows(this, &QABEGroupKeyNoteController::egroupWindow)
{
    // Both callbacks capture this, so the destructor has to remove the observer or they could run
    // on a destroyed object.
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
    NotificationCenter::defaultCenter()->addObserver(this, PhoneFormattersChangedNotification, nullptr,
                                                     [this](const Notification &) { reloadWebViewForAllGroups(); });
}

QABGroupWindowController::~QABGroupWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

QABGroupWindowController *QABGroupWindowController::sharedInstance()
{
    // Made on the first call and held by a plain pointer, so static destruction at exit does not
    // run its destructor.
    static QABGroupWindowController *const instance = new QABGroupWindowController;
    return instance;
}

void QABGroupWindowController::openInSeparateWindow(const QList<QCKOrganizationGroupPtr> &groups)
{
    for (const QCKOrganizationGroupPtr &group : groups)
        openGroup(group, false, false, abString("Local Enterprise Group"), false);
}

void QABGroupWindowController::editInSeparateWindow(const QList<QCKOrganizationGroupPtr> &groups)
{
    for (const QCKOrganizationGroupPtr &group : groups)
        editInSeparateWindowIsEdited(group, false);
}

void QABGroupWindowController::editInSeparateWindowIsEdited(const QCKOrganizationGroupPtr &group, bool isEdited)
{
    openGroup(group, true, isEdited, abString("Local Enterprise Group"), false);
}

void QABGroupWindowController::openGroup(const QCKOrganizationGroupPtr &group, bool editMode, bool documentEdited,
                                         const QString &origin, bool readOnly)
{
    const QString uid = uidOf(group);
    if (uid.isEmpty())
        return;
    // A controller already open for the id is reused as it is: origin and readOnly count only when
    // one is created.
    QABEGroupKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QABEGroupKeyNoteController(readOnly);
        // The group has to be set before setupLabelMenuForController runs, because that method
        // reads displayedGroup() for the button text and the ticks.
        controller->setDisplayedGroup(group);
        // The callback holds a plain pointer to the controller, so it must not outlive it.
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"), origin, QImage());
        m_windows.adopt(uid, controller);
    }
    // An edit already under way is not started again, and a call without editMode does not end
    // one.
    if (editMode && !controller->isEdited())
        controller->editGroup();
    // The modified mark needs both the request and real edit mode: if isEdited() is still false
    // after editGroup(), a documentEdited of true ends up as false.
    controller->setDocumentEdited(documentEdited && controller->isEdited());
    QTKItemWindowsBase::bringToFront(controller->egroupWindow());
}

bool QABGroupWindowController::closeAllWindows()
{
    return m_windows.closeAll();
}

void QABGroupWindowController::closeAllEditedWindows()
{
    m_windows.closeEdited();
}

bool QABGroupWindowController::isGroupEdited(const QCKOrganizationGroupPtr &group) const
{
    return m_windows.isEdited(uidOf(group));
}

void QABGroupWindowController::reloadWebViewForAllGroups()
{
    for (QABEGroupKeyNoteController *controller : m_windows.controllers())
        controller->reloadGroupWebView();
}

void QABGroupWindowController::reloadWindowForGroup(const QCKOrganizationGroupPtr &group)
{
    if (QABEGroupKeyNoteController *controller = controllerFor(group))
        controller->reloadGroupWebView();
}

void QABGroupWindowController::closeWindowForGroup(const QCKOrganizationGroupPtr &group)
{
    m_windows.close(uidOf(group));
}

void QABGroupWindowController::reloadGroupLabel(const QCKOrganizationGroupPtr &group)
{
    if (QABEGroupKeyNoteController *controller = controllerFor(group))
        controller->changeLabelWithValue(labelTextFor(group));
}

void QABGroupWindowController::setupLabelMenuForController(QABEGroupKeyNoteController *controller)
{
    controller->setMenuForLabelButton(QTKCategoryMenu::make(&CategoryService::getContactKeys, abString("No Category"),
                                                            QIcon::fromTheme(QStringLiteral("edit-clear"))));
    controller->changeLabelWithValue(labelTextFor(controller->displayedGroup()));
    // The displayed group is looked up when the callback runs, so the ticks belong to the group
    // shown then, not to the one shown when the menu was built.
    controller->setObserverForLabelButton([controller](QToolButton *) {
        QTKCategoryMenu::checkLinked(controller->labelMenu(), uidOf(controller->displayedGroup()));
    });
}

void QABGroupWindowController::labelButtonActivated(QABEGroupKeyNoteController *controller, QAction *chosen)
{
    const QCKOrganizationGroupPtr group = controller->displayedGroup();
    // The button text and the main window are refreshed only after choose() returns true.
    if (!QTKCategoryMenu::choose(chosen, uidOf(group)))
        return;
    reloadGroupLabel(group);
    // The main window is optional here: when none is registered, only the group's own window is
    // updated.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABGroupWindowController::labelChanged()
{
    // Menus are made anew, not patched, and the same call refreshes the button text.
    for (QABEGroupKeyNoteController *controller : m_windows.controllers())
        setupLabelMenuForController(controller);
}

QABEGroupKeyNoteController *QABGroupWindowController::controllerFor(const QCKOrganizationGroupPtr &group) const
{
    return m_windows.value(uidOf(group));
}

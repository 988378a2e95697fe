/*
 * Keeps one window per contact and serves the rest of the program's requests to open, refresh or
 * close them. Windows are held in m_windows under the person's unique id, and nearly all methods
 * start by looking up the controller there and do nothing when there is none. The opening calls
 * lead to openWithContact, which reuses a window or builds, wires and files a new one.
 * Notifications about tasks, categories and phone formats are turned into reloads of the windows
 * concerned. Label and template menus are set up only for windows that can be edited.
 */
#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillAddressBookKit/QABKContactDocumentProtocol.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillToolKit/QTKCategoryMenu.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"

#include <QMenu>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABContactWindowController, ContactWindowManager, ContactWindowOpener, ContactWindowRefresh,
                         ItemWindowManager, ContactWindowClosing);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
const QString PhoneFormattersChangedNotification = QStringLiteral("QABPhoneFormattersChangedNotification");
// The ending of a person's unique id; personForId adds it to ids that come without it.
const QString PersonSuffix = QStringLiteral(":ABPerson");

// Null when no such class is registered; the callers leave the template menu empty or unticked
// then.
ContactTemplates *cardTemplates()
{
    return ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
}

PresenceService *presence()
{
    return ClassRegistry::find<PresenceService>(ClassName::QABBuddyStatus);
}

QString ab(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

QString localOrigin()
{
    return ab("Local AddressBook");
}

// A null person gives an empty id, so the lookups by person need no null check of their own.
QString uidOf(const QCKPersonPtr &person)
{
    return person ? person->uniqueId() : QString();
}

// The second text is what the label shows for a contact without a category.
QString labelTextFor(const QCKPersonPtr &person)
{
    return QTKCategoryMenu::labelText(uidOf(person), ab("No Category"));
}

} // namespace

QABContactWindowController::QABContactWindowController()
    : m_windows(this, &QABContactLocalKeyNoteController::contactWindow, QTKItemWindowsBase::Screen::Available)
{
    // The callbacks capture this object, so the destructor has to remove them again.
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, QString::fromLatin1(QABTaskReloadNotification), nullptr,
                        [this](const Notification &notification) { reloadTasks(notification); });
    center->addObserver(this, LabelChangedNotification, nullptr, [this](const Notification &) { labelChanged(); });
    center->addObserver(this, PhoneFormattersChangedNotification, nullptr,
                        [this](const Notification &) { reloadWebViewForAllContacts(); });
}

QABContactWindowController::~QABContactWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

QABContactWindowController *QABContactWindowController::sharedInstance()
{
    // Created on first use and not deleted here, so it can still be reached while other static
    // objects are being destroyed.
    static QABContactWindowController *const instance = new QABContactWindowController;
    return instance;
}

// Opening ----------------------------------------------------------------------------------

void QABContactWindowController::editInSeparateWindow(const QList<QCKPersonPtr> &persons)
{
    openSeveral(persons, Mode::Edit, localOrigin(), imageForOriginMode(QStringLiteral("local")));
}

void QABContactWindowController::openInSeparateWindow(const QList<QCKPersonPtr> &persons)
{
    openSeveral(persons, Mode::View, localOrigin(), imageForOriginMode(QStringLiteral("local")));
}

void QABContactWindowController::openInSeparateReadOnlyWindowAndOriginImage(const QList<QCKPersonPtr> &persons,
                                                                           const QString &origin, const QImage &image)
{
    openSeveral(persons, Mode::ReadOnly, origin, image);
}

// Handles several persons in one call. For three persons of whom the second already has a window,
// two windows are opened, one is raised, and the cascade moves on twice.
void QABContactWindowController::openSeveral(const QList<QCKPersonPtr> &persons, Mode mode, const QString &origin,
                                             const QImage &image)
{
    for (const QCKPersonPtr &person : persons) {
        if (!person)
            continue;
        // A window already open keeps its mode and origin. An edit request starts editing in it,
        // but a read-only request does not make it read-only. A person listed twice is caught here
        // as well, since the first pass has filed the window.
        if (QABContactLocalKeyNoteController *controller = controllerFor(person)) {
            if (mode == Mode::Edit)
                controller->editContact(nullptr); // nothing when it is editing already
            QTKItemWindowsBase::bringToFront(controller->contactWindow());
            continue;
        }
        openWithContact(person, mode == Mode::Edit, mode == Mode::ReadOnly, origin, image);
        m_windows.cascade().moveOn();
    }
}

void QABContactWindowController::editInSeparateWindowWithContact(const QCKPersonPtr &person)
{
    if (person)
        openWithContact(person, true, false, localOrigin(), imageForOriginMode(QStringLiteral("local")));
}

void QABContactWindowController::openInSeparateWindowWithContact(const QCKPersonPtr &person)
{
    // Persons opened singly do not move the cascade, unlike those opened through openSeveral.
    if (person)
        openWithContact(person, false, false, localOrigin(), imageForOriginMode(QStringLiteral("local")));
}

void QABContactWindowController::openInSeparateReadOnlyWindowWithContactAndOriginImage(const QCKPersonPtr &person,
                                                                                      const QString &origin,
                                                                                      const QImage &image)
{
    if (person)
        openWithContact(person, false, true, origin, image);
}

void QABContactWindowController::editInSeparateWindowWithContactId(const QString &uniqueId)
{
    // An id that is empty or unknown gives a null person, which the called method ignores.
    editInSeparateWindowWithContact(personForId(uniqueId));
}

void QABContactWindowController::openInSeparateWindowWithContactId(const QString &uniqueId)
{
    openInSeparateWindowWithContact(personForId(uniqueId));
}

// Takes the id by value because the suffix may be appended to it: "123" becomes "123:ABPerson",
// while "123:ABPerson" stays as it is.
QCKPersonPtr QABContactWindowController::personForId(QString uniqueId) const
{
    if (uniqueId.isEmpty())
        return {};
    if (!uniqueId.contains(PersonSuffix))
        uniqueId += PersonSuffix;
    // The cast gives null when the record found is not a person, so callers need to test for null
    // only.
    return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
}

QABContactLocalKeyNoteController *QABContactWindowController::controllerFor(const QCKPersonPtr &person) const
{
    return m_windows.value(uidOf(person));
}

// The person must not be null; the callers check this. When the window exists already, readOnly,
// origin and image are ignored, and only the presence, edit and raise steps below apply.
QABContactLocalKeyNoteController *QABContactWindowController::openWithContact(const QCKPersonPtr &person, bool edit,
                                                                              bool readOnly, const QString &origin,
                                                                              const QImage &image)
{
    const QString uid = person->uniqueId();
    QABContactLocalKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        // The kit loads nothing from a plug-ins folder.
        controller = new QABContactLocalKeyNoteController(QString(), readOnly);
        // The lambda may hold the bare controller pointer because the controller is also the
        // sender, so the connection ends with it.
        connect(controller, &QABKContactKeyNoteController::mapAddressChosen, this,
                [this, controller](const QVariantMap &address) { showMapAddressForWindow(address, controller->contactWindow()); });
        controller->setDocumentDelegate(
            ClassRegistry::find<QABKContactDocumentProtocol>(ClassName::QABAddressBookController));
        // Must come before the menus, which read the displayed contact for the label text.
        controller->setDisplayedContact(person);
        // A read-only window gets neither menu nor label action; labelChanged keeps to the same
        // rule.
        if (!readOnly) {
            controller->setTargetForLabelButton(this);
            controller->setActionForLabelButton(
                [this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
            setupLabelMenuForController(controller);
            setupTemplateMenuForController(controller);
        }
        controller->setOriginStringWithPicture(origin, image);
        // Several persons move the cascade on after each new window; one alone leaves it.
        m_windows.adopt(uid, controller, false);
    }
    // Comes after the window is filed under its id, because reloadContactBuddyStatus looks the
    // controller up there and would not find a new one earlier.
    if (PresenceService *service = presence()) {
        const PresenceService::Account account = service->connectedBuddyAccount(person);
        // An empty account name means that there is no connected account to show.
        if (!account.name.isEmpty())
            reloadContactBuddyStatus(person, account);
    }
    // Done last, for new and reused windows alike, so that editing starts on a window that is
    // fully set up.
    if (edit)
        controller->editContact(nullptr);
    QTKItemWindowsBase::bringToFront(controller->contactWindow());
    return controller;
}

void QABContactWindowController::setOriginWithModeWithStringForPerson(const QString &mode, const QString &text,
                                                                    const QCKPersonPtr &person)
{
    // Changes the origin only of a window that is open; nothing is remembered for one opened
    // later.
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->setOriginWithStringWithPicture(mode, text, imageForOriginMode(mode));
}

// Only the mode "local" has a picture; for any other mode the image is null.
QImage QABContactWindowController::imageForOriginMode(const QString &mode)
{
    if (mode == u"local")
        return QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png"));
    return {};
}

// Closing ----------------------------------------------------------------------------------

bool QABContactWindowController::closeAllWindows()
{
    return m_windows.closeAll();
}

void QABContactWindowController::closeAllEditedWindows()
{
    m_windows.closeEdited();
}

void QABContactWindowController::forceClosingWindowForContact(const QCKPersonPtr &person)
{
    // Goes by the id rather than the object, so a different object for the same person reaches the
    // same window.
    m_windows.forceClose(uidOf(person));
}

void QABContactWindowController::forceClosingWindowsForContacts(const QList<QCKPersonPtr> &persons)
{
    // Goes through the list from last to first; a null person in it becomes an empty id.
    for (auto it = persons.crbegin(); it != persons.crend(); ++it)
        forceClosingWindowForContact(*it);
}

// Reloads ----------------------------------------------------------------------------------

void QABContactWindowController::reloadWebViewForContact(const QCKPersonPtr &person)
{
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->reloadContactWebView();
}

void QABContactWindowController::reloadSLViewForContact(const QCKPersonPtr &person)
{
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->reloadSpotLightView();
}

void QABContactWindowController::reloadWebViewForAllContacts()
{
    for (QABContactLocalKeyNoteController *controller : m_windows.controllers())
        controller->reloadContactWebView();
}

void QABContactWindowController::reloadSLViewForAllContacts()
{
    for (QABContactLocalKeyNoteController *controller : m_windows.controllers())
        controller->reloadSpotLightView();
}

void QABContactWindowController::reloadTasks(const Notification &notification)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // The notification names the contacts concerned. If the key is missing the list is empty and
    // no window is reloaded.
    for (const QString &uid : notification.userInfo.value(QString::fromLatin1(QABTaskReloadContactIdsKey)).toStringList()) {
        // Ids that no longer lead to a record, or lead to one that is not a person, are passed
        // over.
        if (const auto person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(uid)))
            reloadSLViewForContact(person);
    }
}

// Gives a list, not a dictionary: the persons with windows, in the order m_windows keeps.
QList<QCKPersonPtr> QABContactWindowController::contactControllerDictionary() const
{
    QList<QCKPersonPtr> persons;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QString &uid : m_windows.order()) {
        // Skips ids of other kinds before asking the address book.
        if (!uid.endsWith(QLatin1String("ABPerson")))
            continue;
        // A person with an open window but no record in the book any more is left out, so the list
        // can be shorter than the number of windows.
        if (const auto person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(uid)))
            persons.append(person);
    }
    return persons;
}

bool QABContactWindowController::editedContact(const QCKPersonPtr &person) const
{
    return m_windows.isEdited(uidOf(person));
}

// Presence ---------------------------------------------------------------------------------

void QABContactWindowController::reloadContactBuddyStatus(const QCKPersonPtr &person,
                                                          const PresenceService::Account &account)
{
    // Only the account's name is passed on to the window.
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->changeBuddyStatus(account.name);
}

void QABContactWindowController::reloadIChatStatus()
{
    // Fetched at each call rather than kept, so the service may be absent at one time and present
    // at another.
    PresenceService *service = presence();
    if (!service)
        return;
    for (QABContactLocalKeyNoteController *controller : m_windows.controllers()) {
        const PresenceService::Account account = service->connectedBuddyAccount(controller->displayedContact());
        if (!account.name.isEmpty())
            controller->changeBuddyStatus(account.name);
    }
}

// Map ----------------------------------------------------------------------------------------

void QABContactWindowController::showMapAddressForWindow(const QVariantMap &address, QWidget *window)
{
    // Finds the controller by its window, because the windows are filed by contact id and not by
    // widget. An unknown window ends the call below.
    QABContactLocalKeyNoteController *controller = nullptr;
    for (QABContactLocalKeyNoteController *candidate : m_windows.controllers()) {
        if (candidate->contactWindow() == window)
            controller = candidate;
    }
    if (!controller)
        return;
    // The pane is displayed before its map controller is asked for and given data.
    controller->displayMapPane();
    MapController *map = controller->contactMapController();
    // The pane shows the address last chosen, not every one chosen since the window opened.
    map->clear(nullptr);
    // The address is copied into data of its own, so the map does not depend on the caller's map
    // of values.
    map->setMapData(std::make_shared<const MapData>(address));
    // The data must be set first, as this call takes no address itself.
    map->mappify(nullptr);
}

// Category and card-template menus -----------------------------------------------------------

void QABContactWindowController::setupLabelMenuForController(QABContactLocalKeyNoteController *controller)
{
    const QIcon none = QIcon::fromTheme(QStringLiteral("edit-clear"), QIcon(QStringLiteral(":/AddressBook/None.png")));
    // Builds a new menu at each call, which is how labelChanged brings a changed set of categories
    // into open windows.
    controller->setMenuForLabelButton(QTKCategoryMenu::make(&CategoryService::getContactKeys, ab("No Category"), none));
    controller->changeLabelWithValue(labelTextFor(controller->displayedContact()));
    // The contact is read when the observer runs, not when the menu is made, so the ticks follow
    // the contact displayed at that moment.
    controller->setObserverForLabelButton([controller](QToolButton *) {
        QTKCategoryMenu::checkLinked(controller->labelButton()->menu(), uidOf(controller->displayedContact()));
    });
}

void QABContactWindowController::setupTemplateMenuForController(QABContactLocalKeyNoteController *controller)
{
    auto *menu = new QMenu;
    if (ContactTemplates *templates = cardTemplates()) {
        const QStringList attributes = templates->allAttributes();
        const QStringList names = templates->allLocalizedAttributes();
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            // The two lists are matched by position. If there are 3 attributes but only 2
            // localized names, the third item shows the attribute itself.
            QAction *item = menu->addAction(i < names.size() ? names[i] : attributes[i]);
            // The attribute is kept as data because the visible text may be localized;
            // templatePopupNotification compares against this data.
            item->setData(attributes[i]);
            item->setCheckable(true);
        }
    }
    controller->setMenuForTemplateButton(menu);
    // Ticks are not set while building the menu; the observer sets them from the templates chosen
    // at that time.
    controller->setObserverForTemplateButton([this, controller](QToolButton *) { templatePopupNotification(controller); });
}

void QABContactWindowController::templatePopupNotification(QABContactLocalKeyNoteController *controller)
{
    QMenu *menu = controller->templateMenu();
    ContactTemplates *templates = cardTemplates();
    const QCKPersonPtr person = controller->displayedContact();
    if (!menu || !templates || !person)
        return;
    // Asked for afresh each time, so a choice made elsewhere since the last opening is taken into
    // account.
    const QStringList chosen = templates->attributesForContactId(person->uniqueId());
    // Sets every item, ticked or not, so that ticks left from an earlier opening are cleared.
    for (QAction *item : menu->actions())
        item->setChecked(chosen.contains(item->data().toString()));
}

void QABContactWindowController::labelButtonActivated(QABContactLocalKeyNoteController *controller, QAction *chosen)
{
    const QCKPersonPtr person = controller->displayedContact();
    // When the choice is not carried out, neither the label nor the main window needs refreshing.
    if (!QTKCategoryMenu::choose(chosen, uidOf(person)))
        return;
    // Updates the label in the contact's own window first; the main window is then reloaded if a
    // shell is registered.
    reloadContactLabel(person);
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABContactWindowController::reloadContactLabel(const QCKPersonPtr &person)
{
    // The text is worked out again from the contact's id, so this has to run after the new
    // category has been stored.
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->changeLabelWithValue(labelTextFor(person));
}

void QABContactWindowController::labelChanged()
{
    for (QABContactLocalKeyNoteController *controller : m_windows.controllers()) {
        // Read-only windows were given no label menu when they were opened and must not get one
        // here. For the others the setup also renews the label text, which covers a renamed
        // category.
        if (!controller->isReadOnly())
            setupLabelMenuForController(controller);
    }
}

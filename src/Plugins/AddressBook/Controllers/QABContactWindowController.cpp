#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillAddressBookKit/QABKContactDocumentProtocol.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/ItemWindowClosing.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABContactWindowController, ContactWindowManager, ContactWindowOpener, ContactWindowRefresh,
                         ItemWindowManager, ContactWindowClosing);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
const QString PhoneFormattersChangedNotification = QStringLiteral("QABPhoneFormattersChangedNotification");
const QString PersonSuffix = QStringLiteral(":ABPerson");
// The pop-up's own item that opens the categories pane rather than choosing a category.
const char *const EditCategoriesItem = "cwEditCategories";

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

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

QRect availableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QABContactWindowController::QABContactWindowController()
    : m_cascade(WindowCascade::initial(availableGeometry().height()))
{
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
    qDeleteAll(m_windows);
}

QABContactWindowController *QABContactWindowController::sharedInstance()
{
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

void QABContactWindowController::openSeveral(const QList<QCKPersonPtr> &persons, Mode mode, const QString &origin,
                                             const QImage &image)
{
    for (const QCKPersonPtr &person : persons) {
        if (!person)
            continue;
        if (QABContactLocalKeyNoteController *controller = controllerFor(person)) {
            if (mode == Mode::Edit)
                controller->editContact(nullptr); // nothing when it is editing already
            QWidget *window = controller->contactWindow();
            window->show();
            window->raise();
            window->activateWindow();
            continue;
        }
        openWithContact(person, mode == Mode::Edit, mode == Mode::ReadOnly, origin, image);
        m_cascade.moveOn();
    }
}

void QABContactWindowController::editInSeparateWindowWithContact(const QCKPersonPtr &person)
{
    if (person)
        openWithContact(person, true, false, localOrigin(), imageForOriginMode(QStringLiteral("local")));
}

void QABContactWindowController::openInSeparateWindowWithContact(const QCKPersonPtr &person)
{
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
    editInSeparateWindowWithContact(personForId(uniqueId));
}

void QABContactWindowController::openInSeparateWindowWithContactId(const QString &uniqueId)
{
    openInSeparateWindowWithContact(personForId(uniqueId));
}

QCKPersonPtr QABContactWindowController::personForId(QString uniqueId) const
{
    if (uniqueId.isEmpty())
        return {};
    if (!uniqueId.contains(PersonSuffix))
        uniqueId += PersonSuffix;
    return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
}

QABContactLocalKeyNoteController *QABContactWindowController::controllerFor(const QCKPersonPtr &person) const
{
    return person ? m_windows.value(person->uniqueId()) : nullptr;
}

QABContactLocalKeyNoteController *QABContactWindowController::openWithContact(const QCKPersonPtr &person, bool edit,
                                                                              bool readOnly, const QString &origin,
                                                                              const QImage &image)
{
    const QString uid = person->uniqueId();
    QABContactLocalKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        // The kit loads nothing from a plug-ins folder.
        controller = new QABContactLocalKeyNoteController(QString(), readOnly);
        connect(controller, &QABKContactKeyNoteController::windowWillClose, this,
                &QABContactWindowController::windowWillClose);
        // The user kept an edited window open: the quit it was part of is over.
        connect(controller, &QABKContactKeyNoteController::closeCancelled, this,
                [this] { m_mustCloseAllWindow = false; });
        connect(controller, &QABKContactKeyNoteController::mapAddressChosen, this,
                [this, controller](const QVariantMap &address) { showMapAddressForWindow(address, controller->contactWindow()); });
        controller->setDocumentDelegate(
            ClassRegistry::find<QABKContactDocumentProtocol>(ClassName::QABAddressBookController));
        controller->setDisplayedContact(person);
        if (!readOnly) {
            controller->setTargetForLabelButton(this);
            controller->setActionForLabelButton(
                [this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
            setupLabelMenuForController(controller);
            setupTemplateMenuForController(controller);
        }
        placeWindow(controller->contactWindow());
        controller->setOriginStringWithPicture(origin, image);
        m_windows.insert(uid, controller);
        m_order.append(uid);
    }
    if (PresenceService *service = presence()) {
        const PresenceService::Account account = service->connectedBuddyAccount(person);
        if (!account.name.isEmpty())
            reloadContactBuddyStatus(person, account);
    }
    if (edit)
        controller->editContact(nullptr);
    QWidget *window = controller->contactWindow();
    window->show();
    window->raise();
    window->activateWindow();
    return controller;
}

// Under compositors that place windows themselves this is only a wish.
void QABContactWindowController::placeWindow(QWidget *window)
{
    const QRect screen = availableGeometry();
    const QSizeF size = window->frameGeometry().size();
    const QPointF origin = m_cascade.origin(screen.size(), size);
    window->move((WindowCascade::topLeftFor(origin, screen.height(), size.height()) + screen.topLeft()).toPoint());
}

void QABContactWindowController::setOriginWithModeWithStringForPerson(const QString &mode, const QString &text,
                                                                    const QCKPersonPtr &person)
{
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->setOriginWithStringWithPicture(mode, text, imageForOriginMode(mode));
}

QImage QABContactWindowController::imageForOriginMode(const QString &mode)
{
    if (mode == u"local")
        return QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png"));
    return {};
}

// Closing ----------------------------------------------------------------------------------

bool QABContactWindowController::closeAllWindows()
{
    return ItemWindowClosing::closeAll(m_order, m_windows, [](QABContactLocalKeyNoteController *controller) { return controller->contactWindow(); });
}

void QABContactWindowController::closeAllEditedWindows()
{
    m_mustCloseAllWindow = true;
    ItemWindowClosing::closeEdited(m_order, m_windows, [](QABContactLocalKeyNoteController *controller) { return controller->contactWindow(); });
}

void QABContactWindowController::forceClosingWindowForContact(const QCKPersonPtr &person)
{
    QABContactLocalKeyNoteController *controller = controllerFor(person);
    if (!controller)
        return;
    controller->setDocumentEdited(false);
    controller->contactWindow()->close();
}

void QABContactWindowController::forceClosingWindowsForContacts(const QList<QCKPersonPtr> &persons)
{
    for (auto it = persons.crbegin(); it != persons.crend(); ++it)
        forceClosingWindowForContact(*it);
}

void QABContactWindowController::windowWillClose(QABKContactKeyNoteController *controller)
{
    const QCKPersonPtr person = controller->displayedContact();
    QString uid = person ? person->uniqueId() : QString();
    if (m_windows.value(uid) != controller) {
        for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
            if (it.value() == controller)
                uid = it.key();
        }
    }
    m_windows.remove(uid);
    m_order.removeOne(uid);
    controller->deleteLater();
    if (!m_mustCloseAllWindow)
        return;
    // The quit starts over; it sets the mark again while edited windows remain.
    m_mustCloseAllWindow = false;
    if (auto *application = ClassRegistry::find<ApplicationTermination>(ClassName::QABApplication))
        application->terminate(this);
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
    for (QABContactLocalKeyNoteController *controller : std::as_const(m_windows))
        controller->reloadContactWebView();
}

void QABContactWindowController::reloadSLViewForAllContacts()
{
    for (QABContactLocalKeyNoteController *controller : std::as_const(m_windows))
        controller->reloadSpotLightView();
}

void QABContactWindowController::reloadTasks(const Notification &notification)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QString &uid : notification.userInfo.value(QString::fromLatin1(QABTaskReloadContactIdsKey)).toStringList()) {
        if (const auto person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(uid)))
            reloadSLViewForContact(person);
    }
}

QList<QCKPersonPtr> QABContactWindowController::contactControllerDictionary() const
{
    QList<QCKPersonPtr> persons;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QString &uid : m_order) {
        if (!uid.endsWith(QLatin1String("ABPerson")))
            continue;
        if (const auto person = std::dynamic_pointer_cast<QCKPerson>(book->recordForUniqueId(uid)))
            persons.append(person);
    }
    return persons;
}

bool QABContactWindowController::editedContact(const QCKPersonPtr &person) const
{
    const QABContactLocalKeyNoteController *controller = controllerFor(person);
    return controller && controller->isEdited();
}

// Presence ---------------------------------------------------------------------------------

void QABContactWindowController::reloadContactBuddyStatus(const QCKPersonPtr &person,
                                                          const PresenceService::Account &account)
{
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->changeBuddyStatus(account.name);
}

void QABContactWindowController::reloadIChatStatus()
{
    PresenceService *service = presence();
    if (!service)
        return;
    for (QABContactLocalKeyNoteController *controller : std::as_const(m_windows)) {
        const PresenceService::Account account = service->connectedBuddyAccount(controller->displayedContact());
        if (!account.name.isEmpty())
            controller->changeBuddyStatus(account.name);
    }
}

// Map ----------------------------------------------------------------------------------------

void QABContactWindowController::showMapAddressForWindow(const QVariantMap &address, QWidget *window)
{
    QABContactLocalKeyNoteController *controller = nullptr;
    for (QABContactLocalKeyNoteController *candidate : std::as_const(m_windows)) {
        if (candidate->contactWindow() == window)
            controller = candidate;
    }
    if (!controller)
        return;
    controller->displayMapPane();
    MapController *map = controller->contactMapController();
    // The pane shows the address last chosen, not every one chosen since the window opened.
    map->clear(nullptr);
    map->setMapData(std::make_shared<const MapData>(address));
    map->mappify(nullptr);
}

// Category and card-template menus -----------------------------------------------------------

void QABContactWindowController::setupLabelMenuForController(QABContactLocalKeyNoteController *controller)
{
    CategoryService *service = categories();
    auto *menu = new QMenu;
    QAction *none = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                                     QIcon(QStringLiteral(":/AddressBook/None.png"))),
                                    ab("No Category"));
    none->setCheckable(true);
    if (service) {
        for (const QString &key : service->getContactKeys()) {
            QAction *item = menu->addAction(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key));
            item->setData(key);
            item->setCheckable(true);
        }
    }
    menu->addSeparator();
    QAction *edit = menu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    edit->setProperty(EditCategoriesItem, true);
    connect(edit, &QAction::triggered, this, [] {
        if (CategoryService *found = categories())
            found->createNewCategory(nullptr);
    });
    controller->setMenuForLabelButton(menu);
    controller->changeLabelWithValue(labelTextFor(controller->displayedContact()));
    controller->setObserverForLabelButton([this, controller](QToolButton *) { labelPopupNotification(controller); });
}

void QABContactWindowController::setupTemplateMenuForController(QABContactLocalKeyNoteController *controller)
{
    auto *menu = new QMenu;
    if (ContactTemplates *templates = cardTemplates()) {
        const QStringList attributes = templates->allAttributes();
        const QStringList names = templates->allLocalizedAttributes();
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            QAction *item = menu->addAction(i < names.size() ? names[i] : attributes[i]);
            item->setData(attributes[i]);
            item->setCheckable(true);
        }
    }
    controller->setMenuForTemplateButton(menu);
    controller->setObserverForTemplateButton([this, controller](QToolButton *) { templatePopupNotification(controller); });
}

void QABContactWindowController::labelPopupNotification(QABContactLocalKeyNoteController *controller)
{
    QMenu *menu = controller->labelButton()->menu();
    if (!menu)
        return;
    CategoryService *service = categories();
    const QCKPersonPtr person = controller->displayedContact();
    const QString linked = service && person ? service->linkForKey(person->uniqueId()) : QString();
    bool matched = false;
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        const bool on = item->data().isValid() && item->data().toString() == linked;
        item->setChecked(on);
        matched = matched || on;
    }
    if (!matched && !items.isEmpty())
        items.first()->setChecked(true); // "No Category"
}

void QABContactWindowController::templatePopupNotification(QABContactLocalKeyNoteController *controller)
{
    QMenu *menu = controller->templateMenu();
    ContactTemplates *templates = cardTemplates();
    const QCKPersonPtr person = controller->displayedContact();
    if (!menu || !templates || !person)
        return;
    const QStringList chosen = templates->attributesForContactId(person->uniqueId());
    for (QAction *item : menu->actions())
        item->setChecked(chosen.contains(item->data().toString()));
}

void QABContactWindowController::labelButtonActivated(QABContactLocalKeyNoteController *controller, QAction *chosen)
{
    if (!chosen || chosen->property(EditCategoriesItem).toBool())
        return;
    const QCKPersonPtr person = controller->displayedContact();
    CategoryService *service = categories();
    if (person && service) {
        // An object has at most one category.
        service->removeLink(person->uniqueId());
        if (chosen->data().isValid())
            service->addLinkForKey(chosen->data().toString(), person->uniqueId());
    }
    reloadContactLabel(person);
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABContactWindowController::reloadContactLabel(const QCKPersonPtr &person)
{
    if (QABContactLocalKeyNoteController *controller = controllerFor(person))
        controller->changeLabelWithValue(labelTextFor(person));
}

QString QABContactWindowController::labelTextFor(const QCKPersonPtr &person) const
{
    CategoryService *service = categories();
    if (!service || !person)
        return ab("No Category");
    const QString key = service->linkForKey(person->uniqueId());
    const QString name = key.isEmpty() ? QString() : service->nameForKey(key);
    return name.isEmpty() ? ab("No Category") : name;
}

void QABContactWindowController::labelChanged()
{
    for (QABContactLocalKeyNoteController *controller : std::as_const(m_windows)) {
        if (!controller->isReadOnly())
            setupLabelMenuForController(controller);
    }
}

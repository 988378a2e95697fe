#include "Modules/Enterprise/QABGroupWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Modules/Enterprise/QABEGroupKeyNoteController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/ItemWindowClosing.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABGroupWindowController, EnterpriseGroupWindowOpener, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
const QString PhoneFormattersChangedNotification = QStringLiteral("QABPhoneFormattersChangedNotification");
// The menu's own item that opens the categories pane rather than choosing a category.
const char *const EditCategoriesItem = "cwEditCategories";

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

QABGroupWindowController::QABGroupWindowController()
    : m_cascade(WindowCascade::initial(screenGeometry().height()))
{
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
    NotificationCenter::defaultCenter()->addObserver(this, PhoneFormattersChangedNotification, nullptr,
                                                     [this](const Notification &) { reloadWebViewForAllGroups(); });
}

QABGroupWindowController::~QABGroupWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    qDeleteAll(m_windows);
}

QABGroupWindowController *QABGroupWindowController::sharedInstance()
{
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
    const QString uid = group ? group->uniqueId() : QString();
    if (uid.isEmpty())
        return;
    QABEGroupKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QABEGroupKeyNoteController(readOnly);
        connect(controller, &QABEGroupKeyNoteController::windowWillClose, this, &QABGroupWindowController::windowWillClose);
        // The user kept an edited window open: the quit it was part of is over.
        connect(controller, &QABEGroupKeyNoteController::closeCancelled, this, [this] { m_mustCloseAllWindow = false; });
        controller->setDisplayedGroup(group);
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"), origin, QImage());

        QWidget *window = controller->egroupWindow();
        const QRect screen = screenGeometry();
        const QSizeF size = window->frameGeometry().size();
        const QPointF place = m_cascade.place(screen.size(), size);
        // Under compositors that place windows themselves this is only a wish.
        window->move((WindowCascade::topLeftFor(place, screen.height(), size.height()) + screen.topLeft()).toPoint());
        m_windows.insert(uid, controller);
        m_order.append(uid);
    }
    if (editMode && !controller->isEdited())
        controller->editGroup();
    controller->setDocumentEdited(documentEdited && controller->isEdited());
    bringForward(controller->egroupWindow());
}

bool QABGroupWindowController::closeAllWindows()
{
    return ItemWindowClosing::closeAll(m_order, m_windows, [](QABEGroupKeyNoteController *controller) { return controller->egroupWindow(); });
}

void QABGroupWindowController::closeAllEditedWindows()
{
    m_mustCloseAllWindow = true;
    ItemWindowClosing::closeEdited(m_order, m_windows, [](QABEGroupKeyNoteController *controller) { return controller->egroupWindow(); });
}

bool QABGroupWindowController::isGroupEdited(const QCKOrganizationGroupPtr &group) const
{
    const QABEGroupKeyNoteController *controller = controllerFor(group);
    return controller && controller->isEdited();
}

void QABGroupWindowController::reloadWebViewForAllGroups()
{
    for (QABEGroupKeyNoteController *controller : std::as_const(m_windows))
        controller->reloadGroupWebView();
}

void QABGroupWindowController::reloadWindowForGroup(const QCKOrganizationGroupPtr &group)
{
    if (QABEGroupKeyNoteController *controller = controllerFor(group))
        controller->reloadGroupWebView();
}

void QABGroupWindowController::closeWindowForGroup(const QCKOrganizationGroupPtr &group)
{
    if (QABEGroupKeyNoteController *controller = controllerFor(group))
        controller->egroupWindow()->close();
}

void QABGroupWindowController::reloadGroupLabel(const QCKOrganizationGroupPtr &group)
{
    if (QABEGroupKeyNoteController *controller = controllerFor(group))
        controller->labelDidChange(labelTextFor(group));
}

void QABGroupWindowController::setupLabelMenuForController(QABEGroupKeyNoteController *controller)
{
    CategoryService *service = categories();
    auto *menu = new QMenu;
    QAction *none = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-clear")), abString("No Category"));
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
    controller->labelDidChange(labelTextFor(controller->displayedGroup()));
    controller->setObserverForLabelButton([this, controller](QToolButton *) { labelPopupNotification(controller); });
}

void QABGroupWindowController::labelPopupNotification(QABEGroupKeyNoteController *controller)
{
    QMenu *menu = controller->labelMenu();
    if (!menu)
        return;
    CategoryService *service = categories();
    const QString uid = controller->displayedGroup() ? controller->displayedGroup()->uniqueId() : QString();
    const QString linked = service && !uid.isEmpty() ? service->linkForKey(uid) : QString();
    bool matched = false;
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        const bool on = item->data().isValid() && item->data().toString() == linked;
        item->setChecked(on);
        matched = matched || on;
    }
    if (!matched && !items.isEmpty())
        items.first()->setChecked(true);
}

void QABGroupWindowController::labelButtonActivated(QABEGroupKeyNoteController *controller, QAction *chosen)
{
    if (!chosen || chosen->property(EditCategoriesItem).toBool())
        return;
    const QCKOrganizationGroupPtr group = controller->displayedGroup();
    const QString uid = group ? group->uniqueId() : QString();
    CategoryService *service = categories();
    if (!uid.isEmpty() && service) {
        service->removeLink(uid);
        if (chosen->data().isValid())
            service->addLinkForKey(chosen->data().toString(), uid);
    }
    reloadGroupLabel(group);
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABGroupWindowController::labelChanged()
{
    for (QABEGroupKeyNoteController *controller : std::as_const(m_windows))
        setupLabelMenuForController(controller);
}

void QABGroupWindowController::windowWillClose(QABEGroupKeyNoteController *controller)
{
    const QString uid = m_windows.key(controller);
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

QString QABGroupWindowController::labelTextFor(const QCKOrganizationGroupPtr &group) const
{
    CategoryService *service = categories();
    const QString uid = group ? group->uniqueId() : QString();
    if (!service || uid.isEmpty())
        return abString("No Category");
    const QString key = service->linkForKey(uid);
    const QString name = key.isEmpty() ? QString() : service->nameForKey(key);
    return name.isEmpty() ? abString("No Category") : name;
}

QABEGroupKeyNoteController *QABGroupWindowController::controllerFor(const QCKOrganizationGroupPtr &group) const
{
    return group ? m_windows.value(group->uniqueId()) : nullptr;
}

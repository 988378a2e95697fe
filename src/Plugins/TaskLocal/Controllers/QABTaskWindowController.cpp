#include "Plugins/TaskLocal/Controllers/QABTaskWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/ItemWindowClosing.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABTaskWindowController, TaskWindows, TaskWindowManager, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
// The menu's own item that opens the categories pane rather than choosing a category.
const char *const EditCategoriesItem = "cwEditCategories";

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

QString tasksString(const char *key)
{
    return Strings::localized("TasksStrings", QString::fromUtf8(key));
}

QString uidOf(const QVKCalendarTodoPtr &task)
{
    return task ? task->objectForKey(kQVKUIDProperty).toString() : QString();
}

QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QABTaskWindowController::QABTaskWindowController()
    : m_cascade(WindowCascade::initial(screenGeometry().height()))
{
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
}

QABTaskWindowController::~QABTaskWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    qDeleteAll(m_windows);
}

QABTaskWindowController *QABTaskWindowController::sharedInstance()
{
    static QABTaskWindowController *const instance = new QABTaskWindowController;
    return instance;
}

void QABTaskWindowController::openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task)
{
    openTask(task, false, false, tasksString("Local Tasks"), false);
}

void QABTaskWindowController::editInSeparateWindowWithTask(const QVKCalendarTodoPtr &task)
{
    openTask(task, true, false, tasksString("Local Tasks"), false);
}

void QABTaskWindowController::editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &task, bool edited)
{
    openTask(task, true, edited, tasksString("Local Tasks"), false);
}

void QABTaskWindowController::openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks)
{
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (QCLKTaskKeyNoteController *controller = controllerFor(task)) {
            controller->taskWindow()->show();
            controller->taskWindow()->raise();
            controller->taskWindow()->activateWindow();
        } else if (task) {
            openInSeparateWindowWithTask(task);
            stepCascade();
        }
    }
}

void QABTaskWindowController::editInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks)
{
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (QCLKTaskKeyNoteController *controller = controllerFor(task)) {
            if (!controller->isEdited())
                controller->editTask(nullptr);
            controller->taskWindow()->show();
            controller->taskWindow()->raise();
            controller->taskWindow()->activateWindow();
        } else if (task) {
            editInSeparateWindowWithTask(task);
            stepCascade();
        }
    }
}

void QABTaskWindowController::openInSeparateWindowFromIpod(const QList<QVKCalendarTodoPtr> &tasks, const QString &origin)
{
    for (const QVKCalendarTodoPtr &task : tasks)
        openTask(task, false, false, origin, true);
}

void QABTaskWindowController::stepCascade()
{
    m_cascade.deltax += 20;
    m_cascade.deltay -= 20;
}

void QABTaskWindowController::openTask(const QVKCalendarTodoPtr &task, bool editMode, bool edited,
                                       const QString &origin, bool readOnly)
{
    const QString uid = uidOf(task);
    if (uid.isEmpty())
        return;
    QCLKTaskKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QCLKTaskKeyNoteController(readOnly);
        connect(controller, &QCLKTaskKeyNoteController::windowWillClose, this, &QABTaskWindowController::windowWillClose);
        // The user kept an edited window open: the quit it was part of is over.
        connect(controller, &QCLKTaskKeyNoteController::closeCancelled, this, [this] { m_mustCloseAllWindow = false; });
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        controller->setDisplayedTask(task);
        controller->setDocumentDelegate(ClassRegistry::find<QCLKTaskDocumentProtocol>(ClassName::QABTaskLocalController));
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"), origin, QImage());

        QWidget *window = controller->taskWindow();
        const QRect screen = screenGeometry();
        const QSizeF size = window->frameGeometry().size();
        const QPointF place = m_cascade.place(screen.size(), size);
        // Under compositors that place windows themselves this is only a wish.
        window->move((WindowCascade::topLeftFor(place, screen.height(), size.height()) + screen.topLeft()).toPoint());

        m_windows.insert(uid, controller);
        m_order.append(uid);
    }
    if (editMode)
        controller->editTask(nullptr);
    controller->setDocumentEdited(edited && controller->isEdited());
    QWidget *window = controller->taskWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

bool QABTaskWindowController::editedTask(const QVKCalendarTodoPtr &task)
{
    const QCLKTaskKeyNoteController *controller = controllerFor(task);
    return controller && controller->isEdited();
}

void QABTaskWindowController::reloadWebViewForTask(const QVKCalendarTodoPtr &task)
{
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->reloadWebView();
}

void QABTaskWindowController::reloadTaskLabel(const QVKCalendarTodoPtr &task)
{
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->labelDidChange(labelTextFor(task));
}

bool QABTaskWindowController::closeAllWindows()
{
    return ItemWindowClosing::closeAll(m_order, m_windows, [](QCLKTaskKeyNoteController *controller) { return controller->taskWindow(); });
}

void QABTaskWindowController::closeAllEditedWindows()
{
    m_mustCloseAllWindow = true;
    ItemWindowClosing::closeEdited(m_order, m_windows, [](QCLKTaskKeyNoteController *controller) { return controller->taskWindow(); });
}

void QABTaskWindowController::forceClosingWindowForTask(const QVKCalendarTodoPtr &task)
{
    QCLKTaskKeyNoteController *controller = controllerFor(task);
    if (!controller)
        return;
    controller->cancelEditing();
    controller->setDocumentEdited(false);
    controller->taskWindow()->close();
}

void QABTaskWindowController::forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    for (auto it = tasks.crbegin(); it != tasks.crend(); ++it)
        forceClosingWindowForTask(*it);
}

void QABTaskWindowController::closeTask(const QVKCalendarTodoPtr &task)
{
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->taskWindow()->close();
}

void QABTaskWindowController::setupLabelMenuForController(QCLKTaskKeyNoteController *controller)
{
    CategoryService *service = categories();
    auto *menu = new QMenu;
    QAction *none = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-clear")), tasksString("No Category"));
    none->setCheckable(true);
    if (service) {
        for (const QString &key : service->getTaskKeys()) {
            QAction *item = menu->addAction(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key));
            item->setData(key);
            item->setCheckable(true);
        }
    }
    menu->addSeparator();
    QAction *edit = menu->addAction(tasksString("Edit Categories..."));
    edit->setProperty(EditCategoriesItem, true);
    connect(edit, &QAction::triggered, this, [] {
        if (CategoryService *found = categories())
            found->createNewCategory(nullptr);
    });
    controller->setMenuForLabelButton(menu);
    controller->labelDidChange(labelTextFor(controller->displayedTask()));
    controller->setObserverForLabelButton([this, controller](QToolButton *) { labelPopupNotification(controller); });
}

void QABTaskWindowController::labelPopupNotification(QCLKTaskKeyNoteController *controller)
{
    QMenu *menu = controller->labelMenu();
    if (!menu)
        return;
    CategoryService *service = categories();
    const QString uid = uidOf(controller->displayedTask());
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

void QABTaskWindowController::labelButtonActivated(QCLKTaskKeyNoteController *controller, QAction *chosen)
{
    if (!chosen || chosen->property(EditCategoriesItem).toBool())
        return;
    const QVKCalendarTodoPtr task = controller->displayedTask();
    const QString uid = uidOf(task);
    CategoryService *service = categories();
    if (!uid.isEmpty() && service) {
        service->removeLink(uid);
        if (chosen->data().isValid())
            service->addLinkForKey(chosen->data().toString(), uid);
    }
    reloadTaskLabel(task);
    if (auto *list = ClassRegistry::find<TaskListRefresh>(ClassName::QABTaskLocalController))
        list->updateTasks();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
        table->reloadTaskTableView();
}

void QABTaskWindowController::labelChanged()
{
    for (QCLKTaskKeyNoteController *controller : std::as_const(m_windows))
        setupLabelMenuForController(controller);
}

void QABTaskWindowController::windowWillClose(QCLKTaskKeyNoteController *controller)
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

QString QABTaskWindowController::labelTextFor(const QVKCalendarTodoPtr &task) const
{
    CategoryService *service = categories();
    const QString uid = uidOf(task);
    if (!service || uid.isEmpty())
        return tasksString("No Category");
    const QString key = service->linkForKey(uid);
    const QString name = key.isEmpty() ? QString() : service->nameForKey(key);
    return name.isEmpty() ? tasksString("No Category") : name;
}

QCLKTaskKeyNoteController *QABTaskWindowController::controllerFor(const QVKCalendarTodoPtr &task) const
{
    return task ? m_windows.value(uidOf(task)) : nullptr;
}

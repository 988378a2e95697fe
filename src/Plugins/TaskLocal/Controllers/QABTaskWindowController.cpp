/*
 * Keeps at most one window controller per task unique id and routes requests to open, edit,
 * relabel or close a task to it. The open and edit calls lead to openTask, which reuses the
 * controller stored in m_windows or builds, wires and stores a new one, then brings its window to
 * the front. A category chosen in a window is linked first, and then the window, the task list and
 * the contact task table are refreshed. A category change announced by notification rebuilds the
 * menus of the open windows.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillToolKit/QTKCategoryMenu.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QMenu>
#include <QToolButton>
#include <QWidget>

// Other code looks this class up by name and asks for one of these interfaces, as the partial task
// table does with TaskWindows.
CW_REGISTER_SHARED_CLASS(QABTaskWindowController, TaskWindows, TaskWindowManager, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");

QString tasksString(const char *key)
{
    return Strings::localized("TasksStrings", QString::fromUtf8(key));
}

// A null task yields an empty id, which openTask refuses to open.
QString uidOf(const QVKCalendarTodoPtr &task)
{
    return task ? task->uid() : QString();
}

QString labelTextFor(const QVKCalendarTodoPtr &task)
{
    return QTKCategoryMenu::labelText(uidOf(task), tasksString("No Category"));
}

} // namespace

// The window store is given taskWindow so that it can get from a controller to its window.
QABTaskWindowController::QABTaskWindowController() : m_windows(this, &QCLKTaskKeyNoteController::taskWindow)
{
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
}

QABTaskWindowController::~QABTaskWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

QABTaskWindowController *QABTaskWindowController::sharedInstance()
{
    // Created on the first call and never deleted through this pointer.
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
        // A task whose window is already open only comes forward. The cascade moves on just for
        // tasks that go through openTask, so if A is open and B is not, opening both moves it
        // once.
        if (m_windows.bringForward(uidOf(task)))
            continue;
        if (task) {
            openInSeparateWindowWithTask(task);
            m_windows.cascade().moveOn();
        }
    }
}

void QABTaskWindowController::editInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks)
{
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (QCLKTaskKeyNoteController *controller = controllerFor(task)) {
            // An open window is switched to editing in place, so the task does not get a second
            // window.
            controller->editTask(nullptr); // nothing when it is editing already
            QTKItemWindowsBase::bringToFront(controller->taskWindow());
        } else if (task) {
            editInSeparateWindowWithTask(task);
            m_windows.cascade().moveOn();
        }
    }
}

void QABTaskWindowController::openInSeparateWindowFromIpod(const QList<QVKCalendarTodoPtr> &tasks, const QString &origin)
{
    // The last argument makes a new window read-only. If a window for the same id is already open,
    // openTask reuses it as it is, with its earlier origin and mode.
    for (const QVKCalendarTodoPtr &task : tasks)
        openTask(task, false, false, origin, true);
}

void QABTaskWindowController::openTask(const QVKCalendarTodoPtr &task, bool editMode, bool edited,
                                       const QString &origin, bool readOnly)
{
    const QString uid = uidOf(task);
    // The id is the key in m_windows, so a task without one cannot have a window.
    if (uid.isEmpty())
        return;
    QCLKTaskKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QCLKTaskKeyNoteController(readOnly);
        // The controller is captured so that the handler knows which window's task the choice
        // belongs to.
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        // Must come before setupLabelMenuForController, which reads the displayed task for the
        // label text.
        controller->setDisplayedTask(task);
        auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
        controller->setNewTask(model && model->todoManager() && !model->todoManager()->findTodoWithId(uid));
        controller->setDocumentDelegate(ClassRegistry::find<QCLKTaskDocumentProtocol>(ClassName::QABTaskLocalController));
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"), origin, QImage());
        // Stored only once fully set up; from here on, lookups by this id find the controller.
        m_windows.adopt(uid, controller);
    }
    if (editMode)
        controller->editTask(nullptr);
    // The caller's flag alone is not enough: the controller must also report itself edited. It is
    // asked after editTask, so the answer reflects the state that call left.
    controller->setDocumentEdited(edited && controller->isEdited());
    QTKItemWindowsBase::bringToFront(controller->taskWindow());
}

bool QABTaskWindowController::editedTask(const QVKCalendarTodoPtr &task)
{
    return m_windows.isEdited(uidOf(task));
}

void QABTaskWindowController::reloadWebViewForTask(const QVKCalendarTodoPtr &task)
{
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->reloadWebView();
}

void QABTaskWindowController::reloadTaskLabel(const QVKCalendarTodoPtr &task)
{
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->changeLabelWithValue(labelTextFor(task));
}

bool QABTaskWindowController::closeAllWindows()
{
    return m_windows.closeAll();
}

void QABTaskWindowController::closeAllEditedWindows()
{
    m_windows.closeEdited();
}

void QABTaskWindowController::forceClosingWindowForTask(const QVKCalendarTodoPtr &task)
{
    // Editing is cancelled before the window is forced closed, so the order of these two steps
    // matters.
    if (QCLKTaskKeyNoteController *controller = controllerFor(task))
        controller->cancelEditing();
    m_windows.forceClose(uidOf(task));
}

void QABTaskWindowController::forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Works from the last task in the list back to the first.
    for (auto it = tasks.crbegin(); it != tasks.crend(); ++it)
        forceClosingWindowForTask(*it);
}

void QABTaskWindowController::closeTask(const QVKCalendarTodoPtr &task)
{
    m_windows.close(uidOf(task));
}

void QABTaskWindowController::setupLabelMenuForController(QCLKTaskKeyNoteController *controller)
{
    // Runs when a window is created and again after each category change, replacing the menu, the
    // label text and the observer together.
    controller->setMenuForLabelButton(QTKCategoryMenu::make(&CategoryService::getTaskKeys, tasksString("No Category"),
                                                            QIcon::fromTheme(QStringLiteral("edit-clear"))));
    controller->changeLabelWithValue(labelTextFor(controller->displayedTask()));
    // The displayed task is read when the observer runs, not when it is set, so the check marks
    // match the task shown at that moment.
    controller->setObserverForLabelButton([controller](QToolButton *) {
        QTKCategoryMenu::checkLinked(controller->labelMenu(), uidOf(controller->displayedTask()));
    });
}

void QABTaskWindowController::labelButtonActivated(QCLKTaskKeyNoteController *controller, QAction *chosen)
{
    const QVKCalendarTodoPtr task = controller->displayedTask();
    // When choose returns false, the label and the tables are left alone.
    if (!QTKCategoryMenu::choose(chosen, uidOf(task)))
        return;
    reloadTaskLabel(task);
    // The list and the contact table are looked up separately, so either one can be absent without
    // stopping the other's refresh.
    if (auto *list = ClassRegistry::find<TaskListRefresh>(ClassName::QABTaskLocalController))
        list->updateTasks();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
        table->reloadTaskTableView();
}

void QABTaskWindowController::labelChanged()
{
    for (QCLKTaskKeyNoteController *controller : m_windows.controllers())
        setupLabelMenuForController(controller);
}

// Returns null for a null task or one without a window, so callers test the result. The emptiness
// check comes before the id is read, which keeps the common case cheap.
QCLKTaskKeyNoteController *QABTaskWindowController::controllerFor(const QVKCalendarTodoPtr &task) const
{
    // Asked for each of thousands of tasks a command changes, mostly with no window open.
    return task && !m_windows.isEmpty() ? m_windows.value(uidOf(task)) : nullptr;
}

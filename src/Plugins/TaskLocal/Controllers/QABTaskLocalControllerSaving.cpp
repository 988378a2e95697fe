// The save path of the local task list: tasks created or changed in their windows (or
// elsewhere) reach the store and every view that shows them.
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Controllers/TaskSaveRules.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QEvent>
#include <QItemSelectionModel>

// Takes tasks that were created or changed into the store, writes the data source and then brings
// the views up to date. The public save calls differ in the SaveKind they hand to saveTasks, which
// decides whether the sequence value is renewed, whether the store adds or reloads the tasks, and
// whether contact windows are told. Store and data source come first there, so that the views and
// notifications that follow work from saved tasks. The edit and open commands pass tasks to the
// task windows, and saveDocument brings a window's task back. A period change that arrives while
// the main view is hidden is kept in m_periodOwed until the view's show event.
void QABTaskLocalController::saveCreatedTask(const QVKCalendarTodoPtr &task)
{
    if (task)
        saveTasks({task}, SaveKind::Created);
}

void QABTaskLocalController::saveEditedTask(const QVKCalendarTodoPtr &task)
{
    if (task)
        saveTasks({task}, SaveKind::Edited);
}

void QABTaskLocalController::saveEditedTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    saveTasks(tasks, SaveKind::Edited);
}

void QABTaskLocalController::saveTasksChangedByStore(const QList<QVKCalendarTodoPtr> &tasks)
{
    saveTasks(tasks, SaveKind::ChangedByStore);
}

void QABTaskLocalController::saveTasksChangedForContacts(const QList<QVKCalendarTodoPtr> &tasks)
{
    saveTasks(tasks, SaveKind::EditedForContacts);
}

void QABTaskLocalController::saveTasks(const QList<QVKCalendarTodoPtr> &given, SaveKind kind)
{
    // Null entries are dropped here, so the steps below can use each task without a test. A list
    // of nothing but nulls ends like an empty one, with no save and no refresh.
    QList<QVKCalendarTodoPtr> tasks;
    for (const QVKCalendarTodoPtr &task : given) {
        if (task)
            tasks.append(task);
    }
    QABTaskLocalModel *model = dataModel();
    QVKCalendarTodoManager *store = model->todoManager();
    if (tasks.isEmpty() || !store)
        return;
    // The state code first: the store's file and the files that follow it hold it. The store's
    // own change (the links of people who left) keeps status and dates, so the code stands.
    if (kind != SaveKind::ChangedByStore) {
        for (const QVKCalendarTodoPtr &task : std::as_const(tasks))
            task->updateSequenceValue();
    }
    // Only created tasks are added. Both edited kinds make the store reload tasks it already
    // holds, while a change made by the store itself needs neither call and goes straight on to
    // the write.
    if (kind == SaveKind::Created) {
        for (const QVKCalendarTodoPtr &task : tasks)
            store->addTodo(task);
    } else if (kind != SaveKind::ChangedByStore) {
        store->reloadTodos(tasks);
    }
    model->saveDataSource();
    updateAndNotifyTasks(tasks, kind == SaveKind::EditedForContacts);
    refreshContactTaskTable();
    // One task decides the period; several are shown among all tasks.
    refreshPeriodAfterSave(tasks.size() == 1 ? tasks.first() : nullptr);
    // The selected node is tested for null before it is compared; otherwise no selection and a
    // missing plugin node would count as a match.
    if (auto *sources = ClassRegistry::find<SourceList>(ClassName::QABTaskPluginController);
        sources && sources->selectedNode() && sources->selectedNode() == model->pluginTaskNode())
        showSearchInField();
    if (m_taskCalendarView)
        m_taskCalendarView->redraw();
    // Selection follows a save of exactly one task. After a batch there is no single row to pick,
    // so the selection is left to the refreshes above.
    if (tasks.size() == 1) {
        selectAfterSave(tasks.first());
        if (auto *table = ClassRegistry::find<ContactTaskTableSaves>(ClassName::QABTaskForContactController))
            table->selectLastRowFromTaskTableView(tasks.first());
        if (kind != SaveKind::Created && m_navigBarView && m_attachmentController &&
            m_navigBarView->highligthedButtonIndex() == 0)
            m_attachmentController->setOwner(AttachmentOwner(tasks.first()));
    }
    checkSmtp(tasks);
}

// The contact windows of the task's contacts reload their task summaries.
void QABTaskLocalController::postContactsReload(const QVKCalendarTodoPtr &task)
{
    NotificationCenter::defaultCenter()->postNotification(
        QLatin1String(QABTaskReloadNotification), this,
        {{QLatin1String(QABTaskReloadContactIdsKey), task->objectForKey(kQVKContactIdProperty).toStringList()}});
}

// The narrow save: the task is stored, written and announced, but the period, the table selection
// and the attachment owner stay as they are and no SMTP warning can appear.
void QABTaskLocalController::saveOnlyEditedTask(const QVKCalendarTodoPtr &task)
{
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    if (!task || !store)
        return;
    // Renewed before reloadTodo, so that what the store passes on and writes already has the new
    // value.
    task->updateSequenceValue();
    store->reloadTodo(task);
    dataModel()->saveDataSource();
    updateAndNotifyTask(task);
    refreshContactTaskTable();
}

void QABTaskLocalController::saveDocument(QCLKTaskKeyNoteController *controller)
{
    const QVKCalendarTodoPtr task = controller ? controller->displayedTask() : nullptr;
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    if (!task || !store)
        return;
    // The uid decides, not whether the task was saved before. A task that editTask has already put
    // into the store therefore goes the edited way even at its first save, and is not added twice.
    if (store->findTodoWithId(task->uid()))
        saveEditedTask(task);
    else
        saveCreatedTask(task);
}

void QABTaskLocalController::editTask(const QVKCalendarTodoPtr &task)
{
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    if (!task || !store)
        return;
    // In the store from now on; the archive is written at the next save.
    if (!store->findTodoWithId(task->uid()))
        store->addTodo(task);
    if (TaskWindows *windows = taskWindows())
        windows->editInSeparateWindowWithTask(task);
}

void QABTaskLocalController::edit(QObject *)
{
    // Without a table the selection becomes an empty list, which still goes to the windows.
    m_selectedTasks = m_taskTableView ? selectedObjects() : QList<QVKCalendarTodoPtr>();
    if (TaskWindows *windows = taskWindows())
        windows->editInSeparateWindow(m_selectedTasks);
}

void QABTaskLocalController::openInSeparateWindow(QObject *)
{
    m_selectedTasks = m_taskTableView ? selectedObjects() : QList<QVKCalendarTodoPtr>();
    if (TaskWindows *windows = taskWindows())
        windows->openInSeparateWindow(m_selectedTasks);
}

// The new task is not put into the store here. If its window saves it through saveDocument, its
// uid is not found and it takes the created path.
void QABTaskLocalController::addTaskButtonActivated(QObject *)
{
    if (TaskWindows *windows = taskWindows())
        windows->editInSeparateWindowWithTask(std::make_shared<QVKCalendarTodo>());
}

void QABTaskLocalController::refreshPeriodAfterSave(const QVKCalendarTodoPtr &task)
{
    if (!m_taskCalendarView)
        return;
    const bool startIsReference = defaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0;
    // A null task, as saveTasks passes for a batch, gives AllMode. For one task the starting point
    // is the owed period if there is one, so several saves behind a hidden view build on each
    // other and not on the outdated visible mode.
    const QString mode = task ? TaskSaveRules::periodAfterSave(*task, startIsReference, shownOrOwedPeriod(),
                                                               m_localCalendarDate, m_taskCalendarView->periodeCalendarDate())
                              : QTKEnhancedCalendarView::AllMode;
    // Rebuilding a list nobody sees costs thousands of tasks' worth for nothing: it is rebuilt
    // once, when shown.
    if (!m_mainView->isVisible()) {
        // A later save overwrites the owed mode; only the last one is applied when the view
        // appears.
        m_periodOwed = mode;
        return;
    }
    m_taskCalendarView->setActivateMode(mode);
}

QString QABTaskLocalController::shownOrOwedPeriod() const
{
    // value_or evaluates its argument even when a period is owed, so m_taskCalendarView must exist
    // before this is called.
    return m_periodOwed.value_or(m_taskCalendarView->activateMode());
}

bool QABTaskLocalController::eventFilter(QObject *watched, QEvent *event)
{
    // The event's kind first: the view is also watched while it is being destroyed.
    if (event->type() == QEvent::Show && m_periodOwed && watched == m_mainView)
        m_taskCalendarView->setActivateMode(*m_periodOwed);
    // The base class returns false, so the show event still reaches the view.
    return QObject::eventFilter(watched, event);
}

void QABTaskLocalController::selectAfterSave(const QVKCalendarTodoPtr &task)
{
    if (!m_taskTableView)
        return;
    // The search compares pointers, not uids: a different object with the same uid is not found. A
    // task that the current period or filter leaves out gives -1, and the selection stays
    // untouched.
    const qsizetype row = m_state.displayedTasks().indexOf(task);
    if (row < 0)
        return;
    // The position in displayedTasks is used as the row, which holds only while the table shows
    // that list in the same order.
    const QModelIndex index = m_taskTableView->model()->index(int(row), 0);
    m_taskTableView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_taskTableView->scrollTo(index);
}

void QABTaskLocalController::checkSmtp(const QList<QVKCalendarTodoPtr> &tasks)
{
    if (!TaskSaveRules::needsSmtpWarning(tasks, defaults()->integerForKey(QStringLiteral("MailSenderInteger")),
                                         defaults()->stringForKey(QStringLiteral("ReminderSMTP"))))
        return;
    Alert alert;
    alert.title = tasksText("No SMTP server !");
    alert.message = tasksText("You have not defined a SMTP server in Reminders Preferences.\n"
                                "If you want to send an email as reminder, please define an SMTP server.");
    alert.defaultButton = tasksText("OK");
    alert.otherButton = tasksText("Open Preferences...");
    // The answer comes through this callback. It captures nothing, so it does not depend on the
    // controller, and it looks up the preferences objects only when the user asks for them.
    alert.begin(nullptr, [](int code) {
        if (code != Alert::OtherReturn)
            return;
        auto *opener = ClassRegistry::find<PreferencesOpener>(ClassName::QABController);
        auto *pane = ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABMailPreferencesController);
        if (opener && pane)
            opener->openPrefWithClient(pane);
    });
}

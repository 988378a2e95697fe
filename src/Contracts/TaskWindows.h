#pragma once

#include "Contracts/Tasks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;

// The task windows, the save path of the local task list and what they reach.

// The rest of the task windows' manager ("QABTaskWindowController"): opening for display or
// editing, the queries and refreshes a save needs, and the closings the trash needs.
class TaskWindows : public virtual TaskWindowManager
{
public:
    virtual void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) = 0;
    // Edit mode, with the window's unsaved-edits mark set to `edited`.
    virtual void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &task, bool edited) = 0;
    // Tasks with a window only come forward; the others open, one cascade step apart.
    virtual void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    virtual void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    // Whether the task's window is open and in edit mode.
    virtual bool editedTask(const QVKCalendarTodoPtr &task) = 0;
    virtual void reloadWebViewForTask(const QVKCalendarTodoPtr &task) = 0;
    virtual void reloadTaskLabel(const QVKCalendarTodoPtr &task) = 0;
    // Closes the task's window without asking, dropping unsaved edits.
    virtual void forceClosingWindowForTask(const QVKCalendarTodoPtr &task) = 0;
    virtual void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    // Closes the task's window as its close button does (an edited window asks first).
    virtual void closeTask(const QVKCalendarTodoPtr &task) = 0;
};

// Storing tasks made or changed elsewhere, answered by the local task list
// ("QABTaskLocalController"): each save writes the store, refreshes every view of the task and
// posts "QABTaskHasChangedNotification".
class TaskSaving
{
public:
    virtual ~TaskSaving() = default;

    // A task not yet in the store.
    virtual void saveCreatedTask(const QVKCalendarTodoPtr &task) = 0;
    // A task of the store changed in place.
    virtual void saveEditedTask(const QVKCalendarTodoPtr &task) = 0;
    // Many tasks of the store changed in place: one write, one refresh, at most one warning.
    virtual void saveEditedTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    // The same for tasks the store changed itself, indexed and told to its observers already
    // (QVKCalendarTodoManager::removeContactsFromTasks): a save may leave that out.
    virtual void saveTasksChangedByStore(const QList<QVKCalendarTodoPtr> &tasks) { saveEditedTasks(tasks); }
    // Puts the task in the store when missing (without writing it), then opens it for editing.
    virtual void editTask(const QVKCalendarTodoPtr &task) = 0;
};

// The save path of the per-contact task table, answered by the local task list
// ("QABTaskLocalController"): as TaskSaving::saveEditedTasks, and each task's
// "QABTaskHasChangedNotification" is followed at once by "QABTaskReloadNotification" with the
// task's contacts, so that the views following those contacts refresh.
class ContactTaskSaving
{
public:
    virtual ~ContactTaskSaving() = default;

    virtual void saveTasksChangedForContacts(const QList<QVKCalendarTodoPtr> &tasks) = 0;
};

// The per-contact task table ("QABTaskForContactController") as a save tells it.
class ContactTaskTableSaves
{
public:
    virtual ~ContactTaskTableSaves() = default;

    // Searches the tasks of the selected contacts again.
    virtual void updateTasks() = 0;
    // Selects the task's row when the table shows it.
    virtual void selectLastRowFromTaskTableView(const QVKCalendarTodoPtr &task) = 0;
};

// Removing tasks from the store, answered by the local task list ("QABTaskLocalController"):
// into the trash when there is one; without it the user is asked first in a sheet, since the
// tasks cannot be restored. Then every view is refreshed.
class TaskRemoval
{
public:
    virtual ~TaskRemoval() = default;

    virtual void removeTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
};

// The titles used before ("QABTaskComboBoxDelegate"), offered as completions of task titles.
class TaskTitleList
{
public:
    virtual ~TaskTitleList() = default;

    virtual QStringList taskTitles() = 0;
    // Adds a title not yet listed; true when the list changed.
    virtual bool addTitleToCombo(const QString &title) = 0;
    // What typed text completes to: the first title that starts with it, else the text.
    virtual QString completedString(const QString &typed) = 0;
    // The titles as a one-column list model that follows the list, for combo boxes and completers.
    virtual QAbstractItemModel *taskTitleModel() = 0;
};

// A print window of tasks ("QCLKTaskPrintController", made per use): a preview of the tasks'
// print pages, printing and saving as PDF. showWindow hands the object to its window, which
// deletes it when it closes: the caller releases its pointer after showWindow.
class TaskPrintWindow
{
public:
    virtual ~TaskPrintWindow() = default;

    virtual void initWithTasks(const QList<QVKCalendarTodoPtr> &tasks) = 0;
    // The task properties to print ("PDDefaultTaskProperties"); every one when unset.
    virtual void setDefaultProperties(const std::optional<QStringList> &properties) = 0;
    virtual void showWindow() = 0;
};

// The local task list's refresh ("QABTaskLocalController"): recomputes and redraws the tasks it
// shows from the store.
class TaskListRefresh
{
public:
    virtual ~TaskListRefresh() = default;

    virtual void updateTasks() = 0;
};

// The day the local task list shows ("QABTaskLocalController"), where a task editor puts the
// start of a new task.
class TaskListDay
{
public:
    virtual ~TaskListDay() = default;

    // Whether the list shows one day; the day its calendar shows.
    virtual bool isDayMode() const = 0;
    virtual QDate currentCalendarDate() const = 0;
};

// The task editing sheet ("QABTaskEditionController"): a whole task in one sheet on the main
// window, handed to the delegate's saveCreatedTask or saveEditedTask when the user confirms. A
// delegate that also answers TaskListDay starts new tasks on its day. A null delegate opens
// nothing.
class TaskEditionSheet
{
public:
    virtual ~TaskEditionSheet() = default;

    virtual void newTaskWithDelegate(TaskSaving *delegate) = 0;
    // A new task with those persons linked.
    virtual void newTaskWithDelegateWithContacts(TaskSaving *delegate, const QList<QCKPersonPtr> &persons) = 0;
    virtual void editTaskWithDelegateAndTask(TaskSaving *delegate, const QVKCalendarTodoPtr &task) = 0;
    // Reloads the title field's list of titles.
    virtual void reloadCombo() = 0;
};

#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"
#include "Contracts/MenuValidation.h"
#include "Contracts/SourceProviders.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A task table whose look the Appearance pane sets: the local task list
// ("QABTaskLocalController"), the task table of the contacts mode ("QABTaskForContactController")
// and the optional iPod plug-in ("QABIpodTaskController"). An owner registers with this
// interface to be reached.
class TaskTableAppearance
{
public:
    virtual ~TaskTableAppearance() = default;

    // The stripe colour of alternate rows; white when stripes are off.
    virtual void setColorForTaskTableView(const QColor &color) = 0;
    // "0": 11 points; "1": 13 points (rows of 17); anything else: 15 points, rows of 23.
    virtual void setRowSizeForTaskTableView(const QString &size) = 0;
};

// The local task model ("QABTaskLocalModel"): it owns the program's one task store.
class TaskModel : public virtual QABTaskModelProtocol, public virtual QABTaskPluginProtocol
{
public:
    // Replaces the store by the archive of a backup and saves it.
    virtual void restoreFromFile(const QString &path) = 0;
};

// Posted by the local task model after it added tasks for contacts: object none, user info
// "ContactIds" (the contacts' unique ids), so that their views reload.
inline constexpr const char QABTaskReloadNotification[] = "QABTaskReloadNotification";
// Posted by the local task model (the sender) when the per-contact task table must search again.
inline constexpr const char QABTaskForContactDataSourceHasChangedNotification[] =
    "QABTaskForContactDataSourceHasChangedNotification";
// Posted by the tasks mode (the sender) when the Tasks pane saved a changed "WarningDateRef".
inline constexpr const char QABWarningRefDateChanged[] = "QABWarningRefDateChanged";
// The user-info key of QABTaskReloadNotification.
inline constexpr const char QABTaskReloadContactIdsKey[] = "ContactIds";

// Runs the search of a task source for the search field's text; the sender is the field.
class TaskSearchTarget
{
public:
    virtual ~TaskSearchTarget() = default;

    virtual void searchActivated(QObject *sender) = 0;
};

// An outside copy of the local tasks (the iPod model "QABIpodModel"), told after every save.
class TaskMirror
{
public:
    virtual ~TaskMirror() = default;

    virtual void updateTasks() = 0;
};

// Dated tasks made for a contact, answered by the local task model ("QABTaskLocalModel").
class ContactDateTasks
{
public:
    virtual ~ContactDateTasks() = default;

    // A task due on this year's birthday of the person; nothing for a person without one.
    virtual void addBirthdayForContact(const QCKPersonPtr &person) = 0;
    // A task due on this year's day and month of `date`.
    virtual void addDateForContactAndDate(const QCKPersonPtr &person, const QDateTime &date) = 0;
};

// A view of tasks that follows the Tasks pane: told after the pane saved, with whether a setting
// that changes what it shows (week start, warning date) changed.
class TaskPreferencesClient
{
public:
    virtual ~TaskPreferencesClient() = default;

    virtual void applyPreferences(bool changed) = 0;
};

// The period commands of the main menu, answered by the controller of the selected task node.
class TaskPeriodCommands
{
public:
    virtual ~TaskPeriodCommands() = default;

    virtual void allTasksActivated() = 0;
    virtual void monthTasksActivated() = 0;
    virtual void weekTasksActivated() = 0;
    virtual void dayTasksActivated() = 0;
    virtual void todayActivated() = 0;
};

// The local task list ("QABTaskLocalController").
class TaskListController : public virtual TaskSourceController, public virtual SourceDropTarget,
                           public virtual MenuValidation, public virtual ApplicationLifecycle,
                           public virtual TaskPreferencesClient, public virtual TaskPeriodCommands,
                           public virtual TaskSearchTarget, public virtual TaskTableAppearance
{
public:
    // A task of the store changed in place: indexes it again, saves the store and refreshes the
    // views that show it.
    virtual void saveOnlyEditedTask(const QVKCalendarTodoPtr &task) = 0;
    // Recomputes and redraws the tasks the list shows from the store.
    virtual void updateTasks() = 0;
    // Rebuilds the whole list from the store.
    virtual void fullReload() = 0;
    // Reloads the rows from the list already filtered.
    virtual void reloadTaskTableView() = 0;
    // The tasks of the drag the list started.
    virtual QList<QVKCalendarTodoPtr> draggedTasks() = 0;
};

// The task table of the selected contacts ("QABTaskForContactController").
class ContactTaskTable : public virtual TaskTableAppearance, public virtual TaskPreferencesClient
{
public:

    // The page of the contacts mode's tasks tab, built on the first call.
    virtual QWidget *displayView() = 0;
    // Shows the tasks of those contacts (none: an empty table); reloadTaskTableView redisplays.
    virtual void updateTasksWithContacts(const QList<QCKPersonPtr> &persons) = 0;
    // The table's add button: on while contacts are selected.
    virtual void addTaskButtonEnabled() = 0;
    virtual void addTaskButtonDisabled() = 0;
    // A new task linked to the contacts selected in the contacts mode.
    virtual void addTask(QObject *sender) = 0;
    // Reads "WarningDateRef" again, sorts by the highlighted column and redisplays.
    virtual void reloadTaskTableView() = 0;
    virtual QList<QVKCalendarTodoPtr> draggedTasks() = 0;
};

// The optional task trash plug-in ("QABTrashTaskController"): keeps removed tasks until it is
// emptied.
class TaskTrash
{
public:
    virtual ~TaskTrash() = default;

    virtual void trashTask(const QVKCalendarTodoPtr &task) = 0;
    // Writes what the trash holds.
    virtual void saveToDisk() = 0;
};

// The separate task windows ("QABTaskWindowController").
class TaskWindowManager : public virtual ItemWindowManager
{
public:
    // Opens (or brings forward) the task's window, editable, titled "Local Tasks".
    virtual void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) = 0;
};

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
    // Puts the task in the store when missing (without writing it), then opens it for editing.
    virtual void editTask(const QVKCalendarTodoPtr &task) = 0;
};

// Posted by the local task list after a task was saved: no object (tasks are no QObjects), user
// info "UID" (the task's unique id).
inline constexpr const char QABTaskHasChangedNotification[] = "QABTaskHasChangedNotification";
inline constexpr const char QABTaskHasChangedUIDKey[] = "UID";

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

// The titles used before ("QABTaskComboBoxDelegate"), offered as completions of task titles.
class TaskTitleList
{
public:
    virtual ~TaskTitleList() = default;

    virtual QStringList taskTitles() = 0;
    // Adds a title not yet listed; true when the list changed.
    virtual bool addTitleToCombo(const QString &title) = 0;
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

#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"
#include "Contracts/MenuValidation.h"
#include "Contracts/SourceProviders.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // Until every save asked so far is on the disk or has failed: before the store's files are
    // replaced under it (a restore). A model that writes at once has nothing to wait for.
    virtual void waitForSaves() {}
    // The names of these contacts are about to change, or they leave the address book (told by
    // the shell before the change): the files that name them (the metadata of their tasks) are
    // marked stale and written again after the book. A model that names no contact has nothing
    // to do.
    virtual void contactNamesChanging(const QStringList &contactIds) { Q_UNUSED(contactIds); }
    // After a large piece of work on the store (an import of thousands of tasks): once the saves
    // asked so far and the files that follow the tasks are written, the memory the work no longer
    // holds is handed back to the system. A model that keeps nothing has nothing to hand back.
    virtual void releaseMemoryOnceWritten() {}
    // While an import adds its tasks over several turns of the event loop: a save asked meanwhile
    // is left to the holder's own save once it lets go, so that the disk holds all of the import
    // or none of it. A model that writes at once has nothing to hold.
    virtual void holdSaves(bool held) { Q_UNUSED(held); }
};

// Posted by the local task model after it added tasks for contacts, and by the task list after a
// change made in the per-contact task table: user info "ContactIds" (the contacts' unique ids),
// so that their views reload.
inline constexpr const char QABTaskReloadNotification[] = "QABTaskReloadNotification";
// Posted by the local task model (the sender) when the per-contact task table must search again.
inline constexpr const char QABTaskForContactDataSourceHasChangedNotification[] =
    "QABTaskForContactDataSourceHasChangedNotification";
// Posted by the task list (the sender) after a task changed, with the task's UID under
// QABTaskHasChangedUIDKey, so that the tables showing it sort and redraw.
inline constexpr const char QABTaskHasChangedNotification[] = "QABTaskHasChangedNotification";
inline constexpr const char QABTaskHasChangedUIDKey[] = "UID";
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

// An outside copy of the local tasks (the iPod model "QABIpodModel"), told after every save. The
// per-contact task table follows saves through ContactTaskTableSaves only.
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

// A task source outside the local list (the iPod plug-in, the sharing client) whose drags name
// its class under "QABIPODUIDTask" or "QABRDVUIDTask": the tasks of its last drag.
class TaskDragSource
{
public:
    virtual ~TaskDragSource() = default;

    virtual QList<QVKCalendarTodoPtr> draggedTasks() = 0;
};

// The add button of the local task list ("QABTaskLocalController"), also the New Task command
// outside the contacts mode.
class LocalTaskCreation
{
public:
    virtual ~LocalTaskCreation() = default;

    // A new task in the local list, opened for editing.
    virtual void addTaskButtonActivated(QObject *sender) = 0;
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


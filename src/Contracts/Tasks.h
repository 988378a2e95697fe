#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"
#include "Contracts/MenuValidation.h"
#include "Contracts/SourceProviders.h"

#include <QColor>
#include <QString>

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

// The local task list ("QABTaskLocalController").
class TaskListController : public virtual TaskSourceController, public virtual SourceDropTarget,
                           public virtual MenuValidation, public virtual ApplicationLifecycle,
                           public virtual TaskTableAppearance
{
public:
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
class ContactTaskTable : public virtual TaskTableAppearance
{
public:

    // A new task linked to the contacts selected in the contacts mode.
    virtual void addTask(QObject *sender) = 0;
    // Reads "WarningDateRef" again, sorts by the highlighted column and redisplays.
    virtual void reloadTaskTableView() = 0;
    virtual QList<QVKCalendarTodoPtr> draggedTasks() = 0;
};

// The separate task windows ("QABTaskWindowController").
class TaskWindowManager : public virtual ItemWindowManager
{
public:
    // Opens (or brings forward) the task's window, editable, titled "Local Tasks".
    virtual void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) = 0;
};

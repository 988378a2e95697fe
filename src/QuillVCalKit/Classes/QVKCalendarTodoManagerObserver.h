#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QList>

class QVKCalendarTodoManager;

// Told by a task store of what happens to its tasks. Reading a store does nothing else: what
// follows from tasks (reminders armed, pages and metadata files written) is done by observers
// that the program installs. Main thread only.
class QVK_EXPORT QVKCalendarTodoManagerObserver
{
public:
    virtual ~QVKCalendarTodoManagerObserver();

    // Once, when installed, with the tasks the store holds already (those read from its file).
    virtual void todosLoaded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos);
    // Tasks added to the store (addTodo, addTodos).
    virtual void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos);
    // A task of the store changed in place (reloadTodo, contact links).
    virtual void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo);
    // Several tasks changed together (reloadTodos): todoChanged for each unless overridden.
    virtual void todosChanged(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos);
    // Tasks taken out of the store (removeTodo, removeTodos).
    virtual void todosRemoved(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos);
};

// Arms the reminders still to come of the tasks loaded or added, in one batch, except those of
// completed tasks (a task with STATUS never alerts). The tasks mode installs it on its store.
class QVK_EXPORT QVKReminderArming : public QVKCalendarTodoManagerObserver
{
public:
    void todosLoaded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;

    static void armReminders(const QList<QVKCalendarTodoPtr> &todos);
};

// Keeps the task page cache: made when installed; the display page of each task added or
// changed is written again by the task file batch (QVKTaskFileBatch) once the change is over.
class QVK_EXPORT QVKTodoPageWriter : public QVKCalendarTodoManagerObserver
{
public:
    void todosLoaded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo) override;
};

// Mirrors each task added or changed into its search-metadata file "<uid>.cw7task" and deletes
// the file of a task removed. Installed by the store's setMustCreateMetadata. The files of many
// tasks added or changed together hold the tasks as they were then and are written by the task
// file batch (QVKTaskFileBatch).
class QVK_EXPORT QVKTaskMetadataFiles : public QVKCalendarTodoManagerObserver
{
public:
    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo) override;
    void todosChanged(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosRemoved(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
};

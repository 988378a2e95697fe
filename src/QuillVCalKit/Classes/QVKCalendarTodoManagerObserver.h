#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <atomic>
#include <memory>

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
    // The store's file was written (saveToArchive, save): it holds every task as it is now.
    virtual void todosSaved(const QVKCalendarTodoManager &store);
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

// Keeps the task page cache: made afresh when installed on a store; the display page of each task
// added or changed is dropped (by the task file batch, QVKTaskFileBatch), to be made again when
// it is shown.
class QVK_EXPORT QVKTodoPageWriter : public QVKCalendarTodoManagerObserver
{
public:
    void todosLoaded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo) override;
    void todosChanged(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
};

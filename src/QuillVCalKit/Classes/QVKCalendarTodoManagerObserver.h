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
// added or changed is written again by the task file batch (QVKTaskFileBatch) once the change is
// over.
class QVK_EXPORT QVKTodoPageWriter : public QVKCalendarTodoManagerObserver
{
public:
    void todosLoaded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo) override;
};

// Mirrors the tasks into their search-metadata files "<uid>.cw7task": the file of each task
// added or changed is written, and that of a task removed deleted, once the store's file that
// holds the change is written (todosSaved), from the task as saved, by the task file batch
// (QVKTaskFileBatch), so that no file runs ahead of the store. While the folder may not match
// the store (changes not mirrored yet, a write that failed), a mark beside the folder says so,
// and the next start checks every file (QVKCalendarTodoManager::createLackingMetadataFiles).
// Installed by the store's setMustCreateMetadata.
class QVK_EXPORT QVKTaskMetadataFiles : public QVKCalendarTodoManagerObserver
{
public:
    QVKTaskMetadataFiles();
    ~QVKTaskMetadataFiles() override;
    QVKTaskMetadataFiles(const QVKTaskMetadataFiles &) = delete;
    QVKTaskMetadataFiles &operator=(const QVKTaskMetadataFiles &) = delete;

    void todosAdded(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todoChanged(const QVKCalendarTodoManager &store, const QVKCalendarTodoPtr &todo) override;
    void todosChanged(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosRemoved(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos) override;
    void todosSaved(const QVKCalendarTodoManager &store) override;

    // Whether the task's file waits for the store's next write.
    bool isUnsaved(const QVKCalendarTodo &todo) const;
    bool hasUnsaved() const { return !m_unsaved.isEmpty(); }
    // The mark goes once nothing waits, no write is pending and none failed; a failed write
    // keeps it for the next start.
    void settle();

    // The mark: whether a start must check every file.
    static bool markFound();
    static void setMark();

private:
    void record(const QVKCalendarTodoPtr &todo, bool removed);

    // Path of a file to write (the task) or to delete (none), until the store is written.
    QHash<QString, std::weak_ptr<QVKCalendarTodo>> m_unsaved;
    std::shared_ptr<std::atomic<bool>> m_writeFailed = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::Connection m_batchFinished;
};

#pragma once

#include "Platform/Expected.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"
#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

typedef struct _icaltimezone icaltimezone;

class QVKCalendarTodoManager;

// A save of a store's archive in two halves, so that the file is encoded and written away from
// the window's thread: begun on the main thread with a copy of the store as it is then (each task
// duplicated with its UID and reminders, the indexes as they stand; QVKCalendarTodoManager::
// beginArchiveSave), written on any thread (write), and ended on the main thread by the store
// (endArchiveSave), which tells its observers and its metadata files of the tasks as written.
class QVK_EXPORT QVKArchiveSave
{
public:
    ~QVKArchiveSave();
    QVKArchiveSave(const QVKArchiveSave &) = delete;
    QVKArchiveSave &operator=(const QVKArchiveSave &) = delete;

    // Encodes the copy and writes it over the archive, whole and atomically; once, on any thread.
    Status write() const;
    // The same, then, once the archive holds the copy, the store's calendar file (its iCalendar
    // path when the save began) from that copy, whole and atomically; its text is made on another
    // thread while the archive is written. The calendar never holds what the archive does not:
    // `calendarWritten` gets its answer, a failure when the archive was not written.
    Status writeWithCalendar(Status &calendarWritten) const;
    QString path() const;

private:
    friend class QVKCalendarTodoManager;
    struct Content;
    QVKArchiveSave();
    std::unique_ptr<Content> m_content;
};

// The task store: every task of one source, in the order added or read, with indexes by UID,
// by start and due day ("%Y%m%d") and month ("%Y%m"), and by linked contact id, kept in line as
// tasks are added, changed (reloadTodo) and removed. Making or reading a store does nothing else:
// observers (QVKCalendarTodoManagerObserver) are told of the tasks added, changed and removed and
// do what follows from them. When asked (setMustCreateMetadata) the store installs the observer
// that mirrors each task into a search-metadata file "<uid>.cw7task" of
// Paths::taskMetadataFolder(). The list and the indexes share the task objects. Main thread only.
//
// Files (QVKCalendarTodoManagerFiles.cpp): iCalendar and vCalendar text, read with libical, and
// the archive "CardwellTodo" that keeps the list and the indexes as they are. A file that could
// not be read is an error for the caller, and this process never writes a store over it (see
// saveToArchive and save).
//
// Query answers are copies of the index lists (cheap, shared until changed); "nil" is an empty
// list.
class QVK_EXPORT QVKCalendarTodoManager : public QObject
{
    Q_OBJECT

public:
    // An empty store: no paths, no metadata files.
    explicit QVKCalendarTodoManager(QObject *parent = nullptr);
    ~QVKCalendarTodoManager() override;

    using Ptr = std::unique_ptr<QVKCalendarTodoManager>;

    // Reads an iCalendar file, or a vCalendar 1.0 file (".vcs", converted in memory). Every
    // VTODO becomes a task and is indexed, whether or not the calendar keeps libical's
    // restriction tables (what it breaks is logged); a VTODO without UID gets a fresh one. The
    // store's iCalendar path is `path`. An error when the file cannot be read or holds no
    // complete calendar component.
    static Expected<Ptr> initWithContentsOfFile(const QString &path);
    // The same from iCalendar text in memory; no path.
    static Expected<Ptr> initWithVCalStringRepresentation(const QString &text);
    // Reads an archive written by saveToArchive: the list and the indexes as they were, sharing
    // the same tasks; a container the archive lacks is empty. A missing file is an empty store.
    // The archive path is `path`. A damaged, foreign or newer archive is an error; the file is
    // left as it is.
    static Expected<Ptr> initWithArchiveFile(const QString &path);
    // The tasks of an iCalendar or vCalendar file for an import, read as above, each with a
    // fresh UID to which its reminders refer; no store keeps them.
    static Expected<QList<QVKCalendarTodoPtr>> todoFromICalFile(const QString &path);
    // The same; `unreadTodos` receives how many of the tasks the file begins could not be read
    // (a file whose structure is damaged is read in part).
    static Expected<QList<QVKCalendarTodoPtr>> todoFromICalFile(const QString &path, int *unreadTodos);
    // Sets a store file that could not be read aside ("<path>.unreadable-<time>", nothing
    // replaced) and answers its new path. Once it is gone its path is a fresh target, which the
    // stores of this process write again; a file still in place is never written over.
    static Expected<QString> setUnreadFileAside(const QString &path);

    // Writes one VCALENDAR ("-//QuillTech //QuillVCalKit 2.0//EN") holding a VTODO per task, in
    // order, without alarms; UTF-8, atomically.
    static Status saveToIcsFile(const QString &path, const QList<QVKCalendarTodoPtr> &tasks);
    Status saveToIcsFile(const QString &path) const { return saveToIcsFile(path, m_todoArray); }
    // saveToIcsFile with the store's iCalendar path.
    Status save() const;
    // Writes nothing (logs that it is deprecated).
    void threadedSave();
    // Writes the archive to the store's archive path, replacing the file as a whole, on this
    // thread. Observers are told once the file holds the tasks (todosSaved), as after save().
    Status saveToArchive();
    // The same in two halves (see QVKArchiveSave): null, and the reason, when the archive path is
    // a file that could not be read. Changes made after the begin wait for the next save.
    Expected<std::shared_ptr<QVKArchiveSave>> beginArchiveSave();
    // On the main thread, with what the save's write answered; a save begun by another store is
    // passed over.
    void endArchiveSave(const QVKArchiveSave &save, const Status &written);
    // Counts the changes the store has been told of (tasks added, changed, removed, replaced).
    quint64 changeCount() const { return m_changeCount; }

    QString icsPath() const { return m_icsPath; }
    void setIcsPath(const QString &path) { m_icsPath = path; }
    QString archivePath() const { return m_archivePath; }
    void setArchivePath(const QString &path) { m_archivePath = path; }
    bool mustCreateMetadata() const { return m_metadataFiles != nullptr; }
    void setMustCreateMetadata(bool create);

    // Installs an observer (not owned; it must stay installed no longer than it lives) and tells
    // it at once of the tasks the store holds (todosLoaded).
    void addObserver(QVKCalendarTodoManagerObserver *observer);
    void removeObserver(QVKCalendarTodoManagerObserver *observer);

    const QList<QVKCalendarTodoPtr> &todoArray() const { return m_todoArray; }
    const QList<QVKCalendarTodoPtr> &treeArray() const { return m_treeArray; }
    bool containsTodo(const QVKCalendarTodoPtr &todo) const { return todo && m_members.contains(todo.get()); }

    // libical's zone named like the system's time zone (null when libical has none). Dates are
    // written as floating times; nothing in the store uses it.
    static icaltimezone *localtimezone();

    // Appends and indexes a task not yet in the store; observers are told it was added.
    void addTodo(const QVKCalendarTodoPtr &todo);
    // The same for many tasks at once; observers are told once, of all of them. A task already
    // in the store (or given twice) is passed over.
    void addTodos(const QList<QVKCalendarTodoPtr> &todos);
    // Takes a task of the store out of every index and the list; observers are told it was
    // removed. Its reminders are not touched.
    void removeTodo(const QVKCalendarTodoPtr &todo);
    // The same for many tasks at once, in one pass over each index and the list; observers are
    // told once, of all of them. Tasks not in the store are passed over.
    void removeTodos(const QList<QVKCalendarTodoPtr> &todos);
    // After a task of the store changed in place: indexes it again from its current properties;
    // observers are told it changed.
    void reloadTodo(const QVKCalendarTodoPtr &todo);
    // The same for several tasks at once, each told once; tasks not in the store are left out.
    void reloadTodos(const QList<QVKCalendarTodoPtr> &todos);
    // Puts `newTodo` in the place of `oldTodo` (a task of the store), in the list and the
    // indexes. Nothing when `oldTodo` is not in the store or `newTodo` is another task already in
    // it. Observers are not told.
    void replaceTodoWithTodo(const QVKCalendarTodoPtr &oldTodo, const QVKCalendarTodoPtr &newTodo);
    // Removes these contacts from every task linked to them and answers those tasks, in index
    // order as findTodoWithContactsId. Only the contact index changes (their entries leave it,
    // the other entries stay in order): nothing else is indexed again. Observers are told once,
    // of all of them. The caller saves the store.
    QList<QVKCalendarTodoPtr> removeContactsFromTasks(const QStringList &contactIds);
    // Links the contact to the store's tasks that have the UIDs of `todos` (a task already
    // linked to it is left as it is), keeping the contact index in line; observers are told of
    // each change.
    void addContactToTodosWithTodos(const QString &contactId, const QList<QVKCalendarTodoPtr> &todos);
    // The names of these contacts change (or they leave the address book): the tasks linked to
    // them, whose metadata files and pages name them, are told changed to the observers, as by
    // reloadTodos but without re-indexing (nothing indexed changes), and answered in index order.
    // The caller saves the store.
    QList<QVKCalendarTodoPtr> contactsRenamed(const QStringList &contactIds);
    // Hands every reminder of every task to the scheduler's removeReminder; tasks keep them.
    void removeRemindersFromTasks();
    // Writes the display page of every task into the task page cache.
    void creationOfHtmlDisplay() const;

    QVKCalendarTodoPtr findTodoWithId(const QString &uid) const; // null when none
    // The start index for "DTSTART", otherwise the due index, under a day or month key.
    QList<QVKCalendarTodoPtr> findTodoWithDatePropertyAndValue(const QString &key, const QString &dayOrMonth) const;
    // Tasks in store order whose date under `key`, as a day "%Y%m%d" read as a number, is before
    // `day`: strictly for "COMPLETED", on it or before for "DTSTART" and "DUE"; nothing for any
    // other key.
    QList<QVKCalendarTodoPtr> findTodoBeforeDatePropertyAndValue(const QString &key, const QString &day) const;
    // For each contact id in order, its tasks in index order, each task once.
    QList<QVKCalendarTodoPtr> findTodoWithContactsId(const QStringList &contactIds) const;
    QStringList findTodoIdWithContactsId(const QStringList &contactIds) const; // their UIDs, each once
    // Tasks in store order whose value under `key` is the text `value`.
    QList<QVKCalendarTodoPtr> findTodoWithPropertyAndValue(const QString &key, const QString &value) const;
    // Tasks in store order with a date under `key` on `day` ("%Y%m%d") and linked to the contact.
    QList<QVKCalendarTodoPtr> findTodoWithDatePropertyAndValueWithContactId(const QString &key, const QString &day,
                                                                            const QString &contactId) const;

    // Hangs each task under the task its RELATED-TO names, or in treeArray when there is none
    // (or it would close a loop). treeArray is built afresh.
    void buildTreeArray();
    // New stores (no paths, no metadata) holding lossy copies of every task, of the tasks due on
    // the given days, or of those starting on them (a day given twice copies its tasks twice).
    // Copies get new UIDs; RELATED-TO follows a parent that was copied too (the last copy of
    // it); the tree is built.
    Ptr lossyCopy() const;
    Ptr lossyCopyWithDueDates(const QList<QDateTime> &dates) const;
    Ptr lossyCopyWithStartDates(const QList<QDateTime> &dates) const;

    // Search-metadata files. The number of files missing against the count the last full pass
    // recorded ("2.5_MetadataFiles_TaskManager_Count"; all tasks when none was recorded). When a
    // run left the folder unchecked (the mark of QVKTaskMetadataFiles), every file is to be
    // checked: the number of tasks, and at least one, since the folder may hold files of tasks
    // gone.
    unsigned checkMetadataFiles() const;
    // Writes the file of every task that has none, on a worker thread with the tasks as they are
    // now, and records how many tasks have one; after a run that left the folder unchecked, every
    // file is checked: one per task with its present content, and nothing else. What the check
    // finds is written by the task file batch. A task changed since the store's last write keeps
    // its file until the next one, and so does a file recorded while the check runs. `done` is
    // called on the main thread once the check has scheduled its files (at once when nothing is
    // to be checked); a quit or the store's end drops the check, whose mark stays.
    void createLackingMetadataFiles(std::function<void()> done = {});
    bool isCheckingMetadataFiles() const { return m_checkDropped != nullptr; }
    // The metadata folder is about to be replaced (a restore): the mark is made, and stays until
    // a whole check has run.
    Status setMetadataUnchecked();

signals:
    // A check of the metadata files has scheduled what it found.
    void metadataFilesChecked();

public:
    // The day and month keys of a date, in the date's own time zone.
    static QString dayKey(const QDateTime &date);
    static QString monthKey(const QDateTime &date);

private:
    using Index = QHash<QString, QList<QVKCalendarTodoPtr>>;

    void appendTodo(const QVKCalendarTodoPtr &todo); // list and indexes, no metadata
    void indexTodo(const QVKCalendarTodoPtr &todo);
    void unindexTodo(const QVKCalendarTodo *todo);
    template <class Leaving>
    void unindexTodos(const QList<const QVKCalendarTodo *> &todos, Leaving leaving);
    // The tasks of `todos` that are in the store, each once, in their order.
    struct Members
    {
        QSet<const QVKCalendarTodo *> set;
        QList<const QVKCalendarTodo *> order;
        QList<QVKCalendarTodoPtr> todos;
    };
    Members membersAmong(const QList<QVKCalendarTodoPtr> &todos) const;
    void indexContacts(const QVKCalendarTodoPtr &todo);
    void notifyAdded(const QVKCalendarTodoPtr &todo) const;
    void notifyChanged(const QVKCalendarTodoPtr &todo) const;
    void notifyRemoved(const QVKCalendarTodoPtr &todo) const;
    void notifySaved() const;
    Ptr lossyCopyOf(const QList<QVKCalendarTodoPtr> &todos) const;
    QList<QVKCalendarTodoPtr> tasksOnDays(const QString &key, const QList<QDateTime> &dates) const;
    static Expected<Ptr> readCalendar(const QByteArray &text, const QString &source, const QString &icsPath);

    QHash<QString, QVKCalendarTodoPtr> m_todoUIDDictionary;
    Index m_todoStartDateDictionary;
    Index m_todoDueDateDictionary;
    QList<QVKCalendarTodoPtr> m_treeArray;
    QList<QVKCalendarTodoPtr> m_todoArray;
    Index m_todoContactDictionary;
    QSet<const QVKCalendarTodo *> m_members; // the tasks of m_todoArray
    QString m_icsPath;
    QString m_archivePath;
    QList<QVKCalendarTodoManagerObserver *> m_observers;
    std::unique_ptr<QVKTaskMetadataFiles> m_metadataFiles; // installed while asked for
    mutable quint64 m_changeCount = 0;
    // Set while a metadata check runs on a worker; the worker stops when it is set.
    std::shared_ptr<std::atomic<bool>> m_checkDropped;
};

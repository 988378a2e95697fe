#pragma once

#include "Platform/Expected.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Mirrors a task store's tasks into their search-metadata files "<uid>.cw7task" of
// Paths::taskMetadataFolder(). The file of each task added or changed is written, and that of a
// task removed deleted, once the store's archive that holds the change is written, from the task
// as written, by the task file batch (QVKTaskFileBatch): no file runs ahead of the store.
//
// While the folder may not match the store (changes not mirrored yet, a write that failed or was
// dropped at quit, a check owed or under way), a mark in the data folder says so: it outlives the
// cache folder (a restore empties that, another program may make it read-only) and is removed only
// once every file it covers is written and on the disk. A start that finds it checks every file
// (QVKCalendarTodoManager::createLackingMetadataFiles). Installed by the store's
// setMustCreateMetadata. Main thread only.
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

    // A file waiting for the archive, taken by a save as it begins.
    struct Taken
    {
        QString path;
        QString uid;                          // the unique id the path was made from
        std::weak_ptr<QVKCalendarTodo> live; // the task of the store, for a save that fails
        QVKCalendarTodoPtr saved;            // the task as the archive holds it; null: the file goes
    };
    using SavedCopy = std::function<QVKCalendarTodoPtr(const QVKCalendarTodoPtr &live)>;
    // The files waiting, each resolved against the store and the archive's copy of its task.
    QList<Taken> takeWaiting(const QVKCalendarTodoManager &store, const SavedCopy &savedCopy);
    // The archive holding them is written: their files are scheduled.
    void saved(const QList<Taken> &taken);
    // It is not: they wait for the next save (a change made since stays the newer).
    void notSaved(const QList<Taken> &taken);

    // Whether the task's file (in the metadata folder `folder`) waits for the store's next write.
    bool isUnsaved(const QVKCalendarTodo &todo, const QString &folder) const;
    bool hasUnsaved() const { return !m_unsaved.isEmpty(); }

    // A check of the folder against the store begins: files recorded from now on are newer than
    // what it compares with, and it leaves them alone.
    void checkBegins();
    bool touchedSinceCheckBegan(const QString &path) const { return m_touched.contains(path); }
    // It has scheduled what it found; `everyFile`: the whole folder was checked, which pays what
    // the mark covered.
    void checkEnded(bool everyFile);
    // Until a whole check has run, the mark stays.
    void oweCheck() { m_checkOwed = true; }
    // The files a check found, scheduled; each write that fails counts in `failures`.
    void schedule(const QList<std::pair<QString, QByteArray>> &writes, const QStringList &removals,
                  const std::shared_ptr<std::atomic<qint64>> &failures);

    // The mark goes once nothing waits, no save or check is under way, no write is pending, none
    // failed or was dropped, and the files written are on the disk.
    void settle();

    // The mark: whether a start must check every file (an earlier version's mark, beside the
    // folder, counts too).
    static bool markFound();
    static Status setMark();
    static QString markPath();

    // The files themselves, for the store's check.
    static QString metadataPath(const QVKCalendarTodo &todo, const QString &folder);
    static bool hasUID(const QVKCalendarTodo &todo);
    // A task's metadata as an XML property list; nothing when it cannot be serialised (logged).
    static std::optional<QByteArray> metadataBytes(const QString &uid, const QVariantMap &metadata);
    // Written without a sync of its own (the mark waits for the file system's): over the existing
    // file where it lies while the mark is on the disk, else whole; logged.
    static bool writeMetadataBytes(const QString &path, const QByteArray &bytes);
    static bool removeMetadataFile(const QString &path);
    static const QString Extension; // ".cw7task"

private:
    // The folder is given by the loop over many tasks: finding it takes longer than the rest.
    void record(const QVKCalendarTodoPtr &todo, bool removed, const QString &folder);
    void scheduleWrite(const QString &path, std::function<bool()> write);
    static void removeMark();

    static QString metadataPathForUID(const QString &uid, const QString &folder);

    struct Waiting
    {
        std::weak_ptr<QVKCalendarTodo> todo; // none: the file goes
        QString uid;                         // the path's, to tell a task whose id changed since
    };
    // By path, the files to write or to delete, until the store is written.
    QHash<QString, Waiting> m_unsaved;
    int m_savesUnderWay = 0;
    bool m_checking = false;
    bool m_checkOwed = false; // the mark was there when the store came: a whole check is owed
    QSet<QString> m_touched;  // recorded since the check began
    quint64 m_scheduledWrites = 0;
    struct Shared
    {
        std::atomic<bool> writeFailed = false;
        std::atomic<quint64> syncedUpTo = 0;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QMetaObject::Connection m_batchFinished;
};

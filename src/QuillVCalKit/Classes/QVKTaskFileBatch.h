#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>

// The files that follow many tasks changed at once (their search-metadata files, the removal of
// their stale pages), written beside and after the change, so that a change of thousands of tasks
// does not hold the window. The batch's writer threads take a write as soon as it is scheduled;
// they run a little below normal priority, so that on a busy processor the window comes first
// without the writers being starved. A file is lasting (the metadata, which outlives the program)
// or a cache of this run (a page, made again when shown).
//
// A file is named by its path: scheduling it again replaces the pending write, a write or removal
// made at once by its owner cancels it (waiting for it when it is being written), and a file is
// written by one writer at a time, so an older content never lands over a newer one. Whoever shows
// a file finishes its pending write first.
//
// Nothing here is waited for at quit: what is pending is dropped, only the files being written are
// finished. Lasting writes dropped unwritten (at quit, or cancelled) are remembered for the run
// (hasLastingWrites), so that their owner keeps whatever tells the next start to check them.
// Called from the main thread only.
class QVK_EXPORT QVKTaskFileBatch : public QObject
{
    Q_OBJECT

public:
    using Write = std::function<void()>;
    enum class Lifetime { ThisRun, Lasting };

    static QVKTaskFileBatch *sharedInstance();
    ~QVKTaskFileBatch() override;

    // `write` makes (or removes) the file at `path` on a writer thread: it uses only what it
    // holds.
    void schedule(const QString &path, Write write, Lifetime lifetime);
    // The same for many files at once.
    void schedule(QList<std::pair<QString, Write>> writes, Lifetime lifetime);
    void cancel(const QString &path);
    // Drops every pending write and waits for those being written: nothing scheduled before
    // lands after it.
    void cancelAll();
    // Runs the pending write of `path` now; false when none was pending.
    bool finish(const QString &path);
    // Everything pending written now, on this thread, and the writers waited for, until nothing
    // is pending and those told of the end have been told (what they schedule included).
    void finishAll();
    // At quit: the files being written are finished, the rest dropped.
    void finishForQuit();
    // The writes not done yet, those being written included.
    qsizetype pendingCount() const;
    // Whether lasting writes are pending, being written, or were dropped this run unwritten.
    bool hasLastingWrites() const;
    // Once every lasting file has been checked again: the dropped ones are owed no longer.
    void forgetDroppedWrites();

signals:
    // Nothing is pending any longer.
    void finished();

private:
    struct Entry
    {
        Write write;
        Lifetime lifetime = Lifetime::ThisRun;
    };

    explicit QVKTaskFileBatch(QObject *parent = nullptr);
    void dropPendingLocked();
    void startWritersLocked();
    void writeOffThread();
    void settle();
    // Nothing scheduled since the last settle.
    bool isSettled() const;
    void waitForWritersLocked(QMutexLocker<QMutex> &lock);
    void writeLocked(QMutexLocker<QMutex> &lock, QString path);
    Entry takeLocked(QString path);

    mutable QMutex m_mutex;
    QWaitCondition m_written; // a writer finished a file
    QHash<QString, Entry> m_pending;
    // Paths as scheduled; a path no longer pending there is passed over.
    QList<QString> m_writeOrder;
    qsizetype m_writeNext = 0;
    QHash<QString, Lifetime> m_inFlight; // written by the writers now
    int m_writersRunning = 0;
    bool m_lastingDropped = false;
    QThreadPool m_writers;
};

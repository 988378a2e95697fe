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

// The files of many tasks changed at once (their display pages, their search-metadata files),
// written beside and after the change, so that a change of thousands of tasks does not hold the
// window. The files are written by the batch's writer threads, which take a write as soon as it
// is scheduled; a file whose content reads the program's objects (a page names the task's
// contacts) is first rendered on the main thread, a slice at a time between turns of the event
// loop. A file is lasting (the metadata, which outlives the program) or a cache of this run (a
// page, made again when shown): at quit the lasting writes still pending are done and the others
// dropped.
//
// A file is named by its path: scheduling it again replaces the pending write, a write or
// removal made at once by its owner cancels it (waiting for it when it is being written), and a
// file is written by one writer at a time, so an older content never lands over a newer one.
// Whoever shows a file finishes its pending write first. Called from the main thread only.
class QVK_EXPORT QVKTaskFileBatch : public QObject
{
    Q_OBJECT

public:
    using Write = std::function<void()>;
    // Answers the write of the file's content as it is now; an empty one writes nothing.
    using Render = std::function<Write()>;
    enum class Lifetime { ThisRun, Lasting };

    static QVKTaskFileBatch *sharedInstance();
    ~QVKTaskFileBatch() override;

    // `write` makes (or removes) the file at `path` on a writer thread: it uses only what it
    // holds.
    void schedule(const QString &path, Write write, Lifetime lifetime);
    // `render` is called later on the main thread; the write it answers runs on any thread. A
    // rendered file is a cache of this run.
    void scheduleRendered(const QString &path, Render render);
    void cancel(const QString &path);
    // Drops every pending write and waits for those being written: nothing scheduled before
    // lands after it.
    void cancelAll();
    // Runs the pending write of `path` now (rendering it first); false when none was pending.
    bool finish(const QString &path);
    // Everything pending, rendered and written now.
    void finishAll();
    // The lasting writes pending are done now, on this thread; the rest waits.
    void finishLasting();
    // At quit: the lasting writes are done and the rest dropped.
    void finishForQuit();
    // The writes not done yet, those being written included.
    qsizetype pendingCount() const;
    // Whether lasting writes are pending or being written.
    bool hasLastingWrites() const;

signals:
    // Nothing is pending any longer.
    void finished();

private:
    struct Entry
    {
        Write write;
        Render render; // set while the content is still to be rendered
        Lifetime lifetime = Lifetime::ThisRun;
    };

    explicit QVKTaskFileBatch(QObject *parent = nullptr);
    void schedule(const QString &path, Entry entry);
    void renderSlice();
    void startWritersLocked();
    void writeOffThread();
    void askForTurn();
    void settle();
    void waitForWritersLocked(QMutexLocker<QMutex> &lock);
    void finishLastingLocked(QMutexLocker<QMutex> &lock);
    void drainLocked(QMutexLocker<QMutex> &lock);
    void writeLocked(QMutexLocker<QMutex> &lock, QString path, bool lastingOnly);
    Entry takeLocked(const QString &path);
    Entry takeNextLocked(QList<QString> &order, qsizetype &next, bool rendered, QString *taken = nullptr);
    static void run(Entry entry);

    mutable QMutex m_mutex;
    QWaitCondition m_written; // a writer finished a file
    QHash<QString, Entry> m_pending;
    // Paths as scheduled, to render and to write; a path no longer pending there is passed over.
    QList<QString> m_renderOrder;
    qsizetype m_renderNext = 0;
    QList<QString> m_writeOrder;
    qsizetype m_writeNext = 0;
    QHash<QString, Lifetime> m_inFlight; // written by the writers now
    int m_writersRunning = 0;
    bool m_draining = false; // the waiting thread writes what lasts; the writers take nothing more
    qsizetype m_drainNext = 0; // the next of the write order that the drain looks at
    bool m_turnAsked = false;
    QThreadPool m_writers;
};

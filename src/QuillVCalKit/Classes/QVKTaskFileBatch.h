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
// written after the change, so that a change of thousands of tasks does not hold the window:
// those that read the program's objects (a page names the task's contacts) a slice at a time
// between turns of the event loop, the others on the batch's own thread, which starts at the
// first turn after they were scheduled. Both kinds are caches made again when lost; what is
// still pending when the application quits is written then.
//
// A file is named by its path: scheduling it again replaces the pending write, and a write or
// removal made at once by its owner cancels it (waiting for it when it is being written), so an
// older content never lands over a newer one. Whoever shows a file finishes its pending write
// first. Called from the main thread only.
class QVK_EXPORT QVKTaskFileBatch : public QObject
{
    Q_OBJECT

public:
    enum class Thread { Main, Any };

    static QVKTaskFileBatch *sharedInstance();
    ~QVKTaskFileBatch() override;

    // `write` makes the file at `path` later: on the main thread, or (Any) on any thread, when
    // it uses only what it holds.
    void schedule(const QString &path, std::function<void()> write, Thread thread = Thread::Main);
    void cancel(const QString &path);
    // Runs the pending write of `path` now; false when none was pending.
    bool finish(const QString &path);
    void finishAll();
    // The writes not done yet, the one being written included.
    qsizetype pendingCount() const;

signals:
    // Nothing is pending any longer.
    void finished();

private:
    struct Entry
    {
        std::function<void()> write;
        Thread thread = Thread::Main;
    };

    explicit QVKTaskFileBatch(QObject *parent = nullptr);
    void writeSlice();
    void writeOffThread();
    void askForTurn();
    void settle();
    std::function<void()> takeLocked(const QString &path);
    std::function<void()> takeNextLocked(QList<QString> &order, qsizetype &next, Thread thread);

    mutable QMutex m_mutex;
    QWaitCondition m_written; // the batch's thread finished a file
    QHash<QString, Entry> m_pending;
    // Paths as scheduled, for each thread; a path no longer pending is passed over.
    QList<QString> m_mainOrder;
    qsizetype m_mainNext = 0;
    QList<QString> m_anyOrder;
    qsizetype m_anyNext = 0;
    QString m_inFlight; // written by the batch's thread now
    bool m_threadRunning = false;
    bool m_turnAsked = false;
    QThreadPool m_thread;
};

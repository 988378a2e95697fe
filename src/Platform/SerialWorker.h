#pragma once

#include "Platform/Expected.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Runs jobs on one thread of its own, one after the other in the order given, and hands each
// job's end back to the main thread in the same order: a store written away from the window's
// thread, its writes never overtaking each other. Made and driven from the main thread; a job
// never waits for the main thread.
class SerialWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<Status()>;
    using End = std::function<void(const Status &)>;

    explicit SerialWorker(QObject *parent = nullptr);
    // Waits for the jobs given; their ends are not called any more.
    ~SerialWorker() override;

    // Queues `job`; `end` gets its answer on the main thread once it has run.
    void run(Job job, End end);
    // Until every job given so far has run and its end has been called.
    void waitForAll();
    // Whether jobs are queued, running, or have ends still to be called.
    bool isBusy() const;

signals:
    // The last job given has ended (its end called): nothing is under way.
    void idle();

private:
    struct Task
    {
        Job job;
        End end;
        std::optional<Status> answer;
    };

    void work();
    void deliver();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks; // in order; the front ones may have run
    size_t m_nextToRun = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

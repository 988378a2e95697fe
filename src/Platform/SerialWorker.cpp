/*
 * Keeps jobs in one deque under one mutex, where m_nextToRun parts those that have run from those
 * still waiting. The worker thread stores each answer in its task and posts deliver(), which takes
 * answered tasks off the front and calls their ends. One condition variable serves both the worker
 * and those waiting for it, hence notify_all.
 */
#include "Platform/SerialWorker.h"

#include <QMetaObject>

SerialWorker::SerialWorker(QObject *parent) : QObject(parent)
{
}

SerialWorker::~SerialWorker()
{
    {
        std::unique_lock lock(m_mutex);
        // Queued jobs are finished, not dropped, before the thread is told to stop.
        m_changed.wait(lock, [this] { return m_nextToRun == m_tasks.size(); });
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::run(Job job, End end)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(job), std::move(end), std::nullopt});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
    }
    m_changed.notify_all();
}

void SerialWorker::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_nextToRun < m_tasks.size(); });
        if (m_nextToRun == m_tasks.size())
            return; // stopping, nothing left
        // Copied under the lock and run without it, so that run() can queue more meanwhile.
        const Job job = m_tasks[m_nextToRun].job;
        lock.unlock();
        Status answer = job();
        lock.lock();
        m_tasks[m_nextToRun++].answer = std::move(answer);
        m_changed.notify_all();
        QMetaObject::invokeMethod(this, &SerialWorker::deliver, Qt::QueuedConnection);
    }
}

// The ends of the jobs that have run, in order, on the main thread.
void SerialWorker::deliver()
{
    bool delivered = false;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty() || !m_tasks.front().answer)
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The index counts from the front, so it shifts with each removal: 2 of 3 run becomes
            // 1 of 2.
            --m_nextToRun;
        }
        // The mutex is free here, so an end may itself call run().
        delivered = true;
        if (task.end)
            task.end(*task.answer);
    }
    // Calls posted for tasks already delivered find nothing and emit no second idle().
    if (delivered && !isBusy())
        emit idle();
}

void SerialWorker::waitForAll()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_nextToRun == m_tasks.size(); });
    }
    deliver();
}

bool SerialWorker::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return !m_tasks.empty();
}

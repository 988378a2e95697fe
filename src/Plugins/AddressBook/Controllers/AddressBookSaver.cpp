/*
 * Runs the supplied save function on a worker or on the calling thread and reports the outcome
 * through handlers on the main thread. Each path goes through save(), where m_saving admits one
 * save at a time; m_mutex guards the worker's flags and the told-once flag. Set the handlers
 * before the first save, since the setters take no lock.
 */
#include "Plugins/AddressBook/Controllers/AddressBookSaver.h"

#include "Platform/Log.h"
#include "Platform/Threads.h"

AddressBookSaver::AddressBookSaver(SaveFunction save, KeptFunction kept) : m_save(std::move(save)), m_kept(std::move(kept))
{
}

// Destroying a std::thread that is still joinable would end the program.
AddressBookSaver::~AddressBookSaver()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AddressBookSaver::requestSave()
{
    std::lock_guard lock(m_mutex);
    if (m_running) {
        m_pending = true;
        return;
    }
    // The last worker has finished its loop; joining only reaps it.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void AddressBookSaver::run()
{
    for (;;) {
        // Called before m_mutex is taken, because report() locks it too and it is not recursive.
        report(save());
        std::lock_guard lock(m_mutex);
        // Decided under the lock requestSave() takes, so a request is either seen here or starts a
        // new worker. Three requests during one save give one more save.
        if (!m_pending) {
            m_running = false;
            if (m_idleHandler)
                Threads::performOnMainThread(m_idleHandler);
            return;
        }
        m_pending = false;
    }
}

bool AddressBookSaver::isSaving() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

Status AddressBookSaver::saveNow()
{
    Status saved = save();
    report(saved);
    return saved;
}

Status AddressBookSaver::commit()
{
    bool kept = false;
    const Status saved = save(&kept);
    if (kept)
        return Status::success();
    report(saved);
    if (!saved && m_kept && m_kept())
        return Status::success();
    return saved;
}

Status AddressBookSaver::save(bool *keptAlready)
{
    std::lock_guard saving(m_saving);
    if (keptAlready && m_kept && m_kept()) {
        *keptAlready = true;
        return Status::success();
    }
    // What was edited before the save takes the book's changes is in it.
    const quint64 noted = m_noted.load();
    Status saved = m_save();
    const SavedHandler &handler = saved ? m_savedHandler : m_keptHandler;
    // Runs with m_saving held when on the main thread, so a handler must not call saveNow() or
    // commit().
    if (handler && (saved || (m_kept && m_kept()))) {
        if (Threads::isMainThread())
            handler(noted);
        else
            Threads::performOnMainThread([handler, noted] { handler(noted); });
    }
    return saved;
}

void AddressBookSaver::report(const Status &status)
{
    if (status)
        return;
    Log::line(QStringLiteral("QABAddressBookController: cannot save the address book: %@"), status.error());
    // Queued under the lock: a save that finds the user told finds the telling on its way.
    std::lock_guard lock(m_mutex);
    if (m_userTold || !m_failureHandler)
        return;
    m_userTold = true;
    Threads::performOnMainThread([handler = m_failureHandler, reason = status.error()] { handler(reason); });
}

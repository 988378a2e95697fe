#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Saves the address book in the background, one save at a time: requests made while a save runs
// give one more save after it, never a thread each. A failed save is logged (the store keeps
// the edits for the next one) and the user is told once per run. saveNow saves on the calling
// thread once the save under way is done; commit does so unless the edits are kept on the disk
// already: before a store that names contacts is written, and at quit, so that no edit is lost.
class AddressBookSaver
{
public:
    using SaveFunction = std::function<Status()>;
    // Whether every edit not in the book is kept on the disk elsewhere (the book's journal).
    using KeptFunction = std::function<bool()>;
    // Called on the main thread with the reason of the first failed save of the run.
    using FailureHandler = std::function<void(const QString &reason)>;
    // Called on the main thread after each save that succeeded, with the last edit number noted
    // before it began: the book on the disk holds every edit noted up to it.
    using SavedHandler = std::function<void(quint64 notedUpTo)>;
    // Called on the main thread after a save that failed while every edit is kept on the disk
    // elsewhere: that keeps every edit noted up to `notedUpTo`.
    using KeptHandler = std::function<void(quint64 notedUpTo)>;

    explicit AddressBookSaver(SaveFunction save, KeptFunction kept = {});
    // Waits for the running save.
    ~AddressBookSaver();
    AddressBookSaver(const AddressBookSaver &) = delete;
    AddressBookSaver &operator=(const AddressBookSaver &) = delete;

    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }
    void setSavedHandler(SavedHandler handler) { m_savedHandler = std::move(handler); }
    void setKeptHandler(KeptHandler handler) { m_keptHandler = std::move(handler); }
    // From the main thread, once an edit is made in memory: its number, for the saved handler.
    quint64 noteEdit() { return ++m_noted; }
    // Called on the main thread each time the background saves have ended.
    void setIdleHandler(std::function<void()> handler) { m_idleHandler = std::move(handler); }
    // Whether a background save runs (or is due after the running one).
    bool isSaving() const;

    // From the main thread: saves on a worker, or once more after the running save.
    void requestSave();
    // Saves on this thread (any thread) once the save under way is done; answers whether the
    // book is on the disk.
    Status saveNow();
    // Whether the edits made so far are on the disk, in the book or kept beside it: once the
    // save under way is done, saves on this thread unless they are all kept already (the book
    // is then tried again at the next requested save, not by every store that names it).
    Status commit();

private:
    void run();
    // With `keptAlready`, saves nothing when every edit is kept, and says so there.
    Status save(bool *keptAlready = nullptr);
    void report(const Status &status);

    SaveFunction m_save;
    KeptFunction m_kept;
    FailureHandler m_failureHandler;
    SavedHandler m_savedHandler;
    KeptHandler m_keptHandler;
    std::function<void()> m_idleHandler;
    std::atomic<quint64> m_noted = 0;
    mutable std::mutex m_mutex;
    std::mutex m_saving; // one save at a time, whichever thread makes it
    std::thread m_thread;
    bool m_running = false;
    bool m_pending = false;
    bool m_userTold = false;
};

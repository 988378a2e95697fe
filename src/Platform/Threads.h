#pragma once

#include <functional>

class QThreadPool;

// Secondary threads and the hand-over of work to the main thread.
class Threads
{
public:
    static bool isMainThread();

    // Runs `work` on the main thread and returns once it is done; on the main thread itself (or
    // on the process's first thread while no application object exists) it runs at once. Work
    // handed over by another thread while no application object exists is dropped: no main
    // thread will run it. The main thread must not be waiting for the calling thread meanwhile.
    static void performOnMainThreadAndWait(std::function<void()> work);
    // Queues `work` for the main thread's event loop and returns at once (without an application
    // object: runs it at once on the process's first thread, drops it on any other).
    static void performOnMainThread(std::function<void()> work);

    // Runs `body` on a new thread of its own that nobody joins. Objects the body hands to
    // deleteLater() are destroyed when it ends, and the thread object cleans itself up.
    static void detachNewThread(std::function<void()> body);

    // The pool for long jobs (a file read, a check, a package, a merge). Never Qt's global pool:
    // the raster painter hands its line and fill jobs to that one and waits for them, so with one
    // core (one thread there) a long job in it would hold the window until it ends.
    static QThreadPool *longJobs();
};

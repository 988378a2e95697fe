#pragma once

// The memory the C library's allocator keeps free, handed back to the system. Memory freed in the
// middle of its heaps (the main one, and those of the threads that allocated it) is kept for later
// use and stays with the process: after a large piece of work whose temporary data is gone (a
// calendar read, an archive encoded, thousands of files written) it would be held for the rest of
// the run. A few milliseconds; nothing where the allocator has no such call.
class MemoryRelease
{
public:
    static void handBackFreeMemory();
    // How many times this run handed memory back.
    static int handedBackCount();
};

/*
 * Asks glibc to return free heap memory to the system and counts the requests, including those
 * made where malloc_trim is not available.
 */
#include "Platform/MemoryRelease.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<int> memoryHandedBack{0};

} // namespace

void MemoryRelease::handBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // Relaxed order is enough because the counter guards no other data.
    memoryHandedBack.fetch_add(1, std::memory_order_relaxed);
}

int MemoryRelease::handedBackCount()
{
    return memoryHandedBack.load(std::memory_order_relaxed);
}

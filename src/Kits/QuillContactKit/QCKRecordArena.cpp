#include "Kits/QuillContactKit/QCKRecordArena.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <future>
#include <new>
#include <system_error>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CW_ARENA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define CW_ARENA_LEAK_CHECKED 1
#endif
#endif

namespace {

constexpr std::size_t FirstBlock = 64 * 1024; // a handful of records changed outside
constexpr std::size_t LargestBlock = 2 * 1024 * 1024; // a huge page, where the system gives them

// Room asked for before the piece's alignment is known: the most any alignment can waste.
std::size_t withAnyAlignment(std::size_t size)
{
    return size + alignof(std::max_align_t) - 1;
}

} // namespace

class QCKRecordArena::Block
{
public:
    explicit Block(std::size_t size) : m_size(size)
    {
        // Mapped on a boundary of its own size, so that a large block can be one huge page.
        const std::size_t mapped = size * 2;
        void *region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(region);
        const std::uintptr_t base = (start + size - 1) & ~(std::uintptr_t(size) - 1);
        if (base > start)
            munmap(region, base - start);
        if (const std::uintptr_t end = start + mapped; end > base + size)
            munmap(reinterpret_cast<void *>(base + size), end - (base + size));
        m_base = reinterpret_cast<char *>(base);
        if (size >= LargestBlock)
            madvise(m_base, size, MADV_HUGEPAGE);
        // A block is filled whole: its pages are made in one call (a fault each costs more).
        madvise(m_base, size, MADV_POPULATE_WRITE);
#ifdef CW_ARENA_LEAK_CHECKED
        // What the records here point to is reachable: the leak checker looks inside the block.
        __lsan_register_root_region(m_base, m_size);
#endif
    }
    ~Block()
    {
#ifdef CW_ARENA_LEAK_CHECKED
        __lsan_unregister_root_region(m_base, m_size);
#endif
        munmap(m_base, m_size);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    void hold() noexcept { m_holders.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept
    {
        if (m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    std::size_t room() const { return m_size - m_used; }
    // Pieces lie side by side, each at its own alignment only: stored forms need none, records
    // that of a pointer.
    void *take(std::size_t size, std::size_t alignment)
    {
        const std::size_t start = (m_used + alignment - 1) & ~(alignment - 1);
        if (start > m_size || size > m_size - start)
            throw std::bad_alloc(); // blockWithRoom was not asked first
        m_used = start + size;
        return m_base + start;
    }

private:
    char *m_base = nullptr;
    std::size_t m_size;
    std::size_t m_used = 0;
    std::atomic<std::size_t> m_holders{1}; // its shared pointers, then one per allocator
};

QCKRecordArena::~QCKRecordArena()
{
    if (!m_ahead.valid())
        return;
    try {
        m_ahead.get()->release();
    } catch (const std::bad_alloc &) {
        // none was made
    }
}

std::shared_ptr<QCKRecordArena::Block> QCKRecordArena::blockWithRoom(std::size_t size)
{
    size = withAnyAlignment(size);
    if (!m_block || m_block->room() < size) {
        m_nextSize = m_nextSize ? std::min(m_nextSize * 2, LargestBlock) : FirstBlock;
        std::size_t blockSize = m_nextSize;
        while (blockSize < size)
            blockSize *= 2;
        Block *made = nullptr;
        if (m_ahead.valid()) {
            Block *ahead = m_ahead.get(); // a block that could not be made throws here, as below
            if (blockSize == LargestBlock)
                made = ahead;
            else
                ahead->release(); // a piece larger than a block
        }
        if (!made)
            made = new Block(blockSize);
        m_block = std::shared_ptr<Block>(made, [](Block *block) { block->release(); });
        if (blockSize == LargestBlock) {
            try {
                m_ahead = std::async(std::launch::async, [] { return new Block(LargestBlock); });
            } catch (const std::system_error &) {
                // no thread to spare: the next block is made when it is needed
            }
        }
    }
    return m_block;
}

std::shared_ptr<const char[]> QCKRecordArena::copy(const char *data, std::size_t size)
{
    std::shared_ptr<Block> block = blockWithRoom(size);
    char *at = static_cast<char *>(block->take(size, 1));
    std::memcpy(at, data, size);
    return std::shared_ptr<const char[]>(std::move(block), at);
}

void *QCKRecordArena::take(Block &block, std::size_t size, std::size_t alignment)
{
    return block.take(size, alignment);
}

void QCKRecordArena::hold(Block *block) noexcept
{
    block->hold();
}

void QCKRecordArena::release(Block *block) noexcept
{
    block->release();
}

void QCKRecordArena::prefault(void *start, std::size_t size)
{
    constexpr std::uintptr_t PageSize = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + PageSize - 1) & ~(PageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(PageSize - 1);
    // Only whole pages inside the region: what shares a page with it is left alone. Systems
    // without the call simply fault as before.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

#pragma once

#include <cstddef>
#include <future>
#include <memory>

// Records read together (a whole book at open) live in a few large blocks rather than in one
// allocation each: opening touches fewer pages, and closing a book releases blocks instead of
// freeing every record piece by piece. A block goes when the last record or stored form placed
// in it is gone. Filled by one thread; the blocks themselves are shared like any record.
class QCKRecordArena
{
public:
    class Block;

    QCKRecordArena() = default;
    ~QCKRecordArena(); // lets go of a block made ahead and never used
    QCKRecordArena(const QCKRecordArena &) = delete;
    QCKRecordArena &operator=(const QCKRecordArena &) = delete;

    // A block with room for `size` more bytes, placed at the alignment of any type.
    std::shared_ptr<Block> blockWithRoom(std::size_t size);

    // Places `size` bytes, answering where, kept alive by the shared pointer.
    std::shared_ptr<const char[]> copy(const char *data, std::size_t size);

    // Makes the pages of memory about to be filled whole (lists with room reserved for a book)
    // at once, rather than one fault at a time as it is filled. Memory not yet used by anything.
    static void prefault(void *start, std::size_t size);

    // For std::allocate_shared: places its one allocation in a block chosen beforehand with room
    // for it, and leaves freeing to the block. Kept in every record made with it: it holds the
    // block by a bare counted pointer, the size of one.
    template <typename T>
    class Allocator
    {
    public:
        using value_type = T;
        explicit Allocator(const std::shared_ptr<Block> &block) : m_block(block.get()) { hold(m_block); }
        Allocator(const Allocator &other) noexcept : m_block(other.m_block) { hold(m_block); }
        template <typename U>
        Allocator(const Allocator<U> &other) noexcept : m_block(other.m_block) // NOLINT: rebinding copies
        {
            hold(m_block);
        }
        Allocator &operator=(const Allocator &other) noexcept
        {
            Allocator copy(other);
            std::swap(m_block, copy.m_block);
            return *this;
        }
        ~Allocator() { release(m_block); }
        T *allocate(std::size_t n)
        {
            return static_cast<T *>(take(*m_block, n * sizeof(T), alignof(T)));
        }
        void deallocate(T *, std::size_t) noexcept {}
        template <typename U>
        bool operator==(const Allocator<U> &other) const
        {
            return m_block == other.m_block;
        }

    private:
        template <typename U>
        friend class Allocator;
        Block *m_block;
    };

private:
    static void *take(Block &block, std::size_t size, std::size_t alignment);
    // Counts the holders of a block besides its shared pointers, which together count as one.
    static void hold(Block *block) noexcept;
    static void release(Block *block) noexcept;

    std::shared_ptr<Block> m_block;
    std::size_t m_nextSize = 0;
    // Once blocks of the largest size follow each other (a book read), the next one is made on a
    // thread of its own while this one fills: the system's zeroing of its pages is then not
    // the reader's time.
    std::future<Block *> m_ahead;
};

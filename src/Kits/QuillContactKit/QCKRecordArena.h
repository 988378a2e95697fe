#pragma once

#include <cstddef>
#include <memory>

// Records read together (a whole book at open) live in a few large blocks rather than in one
// allocation each: opening touches fewer pages, and closing a book releases blocks instead of
// freeing every record piece by piece. A block goes when the last record or stored form placed
// in it is gone. Filled by one thread; the blocks themselves are shared like any record.
class QCKRecordArena
{
public:
    class Block;

    // A block with room for `size` more bytes, placed at the alignment of any type.
    std::shared_ptr<Block> blockWithRoom(std::size_t size);

    // Places `size` bytes, answering where, kept alive by the shared pointer.
    std::shared_ptr<const char[]> copy(const char *data, std::size_t size);

    // Makes the pages of memory about to be filled whole (lists with room reserved for a book)
    // at once, rather than one fault at a time as it is filled. Memory not yet used by anything.
    static void prefault(void *start, std::size_t size);

    // For std::allocate_shared: places its one allocation in a block chosen beforehand with room
    // for it, and leaves freeing to the block.
    template <typename T>
    class Allocator
    {
    public:
        using value_type = T;
        explicit Allocator(std::shared_ptr<Block> block) : m_block(std::move(block)) {}
        template <typename U>
        Allocator(const Allocator<U> &other) : m_block(other.m_block) // NOLINT: rebinding copies
        {
        }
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
        std::shared_ptr<Block> m_block;
    };

private:
    static void *take(Block &block, std::size_t size, std::size_t alignment);

    std::shared_ptr<Block> m_block;
    std::size_t m_nextSize = 0;
};

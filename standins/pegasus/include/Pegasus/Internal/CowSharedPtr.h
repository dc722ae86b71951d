#pragma once

#include <Pegasus/Common/Config.h>

#include <atomic>
#include <utility>

namespace Pegasus::Internal {

/// The last owner destroys the block. Out of line, or compilers and analysers take two owners' releases for a use after
/// free.
STANDIN_API void dropOwner(std::atomic<Uint32>& owners, void* block, void (*destroy)(void*));

/// A value that copies share until one of them writes. std::shared_ptr cannot do this: its use_count() does not order
/// a write after another thread's last read.
template <class T>
class STANDIN_API CowSharedPtr {
public:
    CowSharedPtr() = default;
    CowSharedPtr(const CowSharedPtr& other) noexcept : m_block(other.m_block)
    {
        if (m_block) {
            m_block->owners.fetch_add(1, std::memory_order_relaxed);
        }
    }
    CowSharedPtr(CowSharedPtr&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    CowSharedPtr& operator=(CowSharedPtr other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~CowSharedPtr() { release(m_block); }

    /// Null until the first write.
    const T* read() const { return m_block ? &m_block->value : nullptr; }

    T& write()
    {
        if (!m_block) {
            m_block = new Block{};
        } else if (m_block->owners.load(std::memory_order_acquire) > 1) {
            release(std::exchange(m_block, new Block{m_block->value}));
        }
        return m_block->value;
    }

private:
    struct Block {
        T value;
        std::atomic<Uint32> owners = 1;
    };

    static void release(Block* block)
    {
        if (block) {
            dropOwner(block->owners, block, [](void* last) { delete static_cast<Block*>(last); });
        }
    }

    Block* m_block = nullptr;
};

} // namespace Pegasus::Internal

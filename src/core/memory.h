// Scratch buffers for the libraries' answers.
#pragma once

#include "core/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

void CoreFree(void* memory);

/// Zero-filled memory that frees itself. False when there was none to be had.
class CoreBuffer {
public:
    CoreBuffer() = default;
    CoreBuffer(void* memory, std::uint32_t size) : m_memory(static_cast<std::uint8_t*>(memory)), m_size(size) {}

    explicit operator bool() const { return m_memory != nullptr; }
    std::uint8_t* data() const { return m_memory.get(); }
    std::uint32_t size() const { return m_size; }
    Bytes bytes() const { return {data(), m_size}; }

    /// The packed block at the start of the buffer, which must be large enough for it.
    template <class Block>
    Block& as() const
    {
        static_assert(alignof(Block) == 1);
        return *reinterpret_cast<Block*>(data());
    }

    /// The packed entries that follow a header: as many as the library claims, but no more than the buffer holds.
    template <class Header, class Entry>
    std::span<const Entry> entries(std::uint32_t claimed) const
    {
        static_assert(alignof(Entry) == 1);
        const std::size_t capacity = (m_size - sizeof(Header)) / sizeof(Entry);
        return {reinterpret_cast<const Entry*>(data() + sizeof(Header)), std::min<std::size_t>(claimed, capacity)};
    }

private:
    struct Deleter {
        void operator()(std::uint8_t* memory) const { CoreFree(memory); }
    };

    std::unique_ptr<std::uint8_t, Deleter> m_memory;
    std::uint32_t m_size = 0;
};

/// The size is wide so that one worked out from a library's count cannot wrap. An absurd one gets no memory.
CoreBuffer CoreCalloc(std::uint64_t size);

/// A buffer for a header and `count` entries.
template <class Header, class Entry>
CoreBuffer CoreCallocList(std::uint64_t count)
{
    return CoreCalloc(sizeof(Header) + count * sizeof(Entry));
}

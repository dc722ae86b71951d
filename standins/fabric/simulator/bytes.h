// The simulator reaches its callers' memory by offset alone. Were it to share their structs, a wrong one would not
// show.
#pragma once

#include "fabric/model.h"

#include <algorithm>

namespace fabric {

/// A caller's buffer. What would fall beyond its end is dropped.
class Output {
public:
    Output() = default;
    // Null data makes an empty buffer whatever the size says, so writes through it are dropped.
    Output(void* data, std::size_t size) : m_bytes(static_cast<std::uint8_t*>(data), data != nullptr ? size : 0) {}

    std::size_t size() const { return m_bytes.size(); }

    Output from(std::size_t offset) const
    {
        // subspan is undefined for an offset beyond the end, hence the min. Of 10 bytes, from(4)
        // leaves 6 and from(12) leaves none.
        const auto rest = m_bytes.subspan(std::min(offset, size()));
        return {rest.data(), rest.size()};
    }

    void clear() const { std::fill(m_bytes.begin(), m_bytes.end(), 0); }

    void byte(std::size_t offset, std::uint64_t value) const
    {
        // The number and text writers all come through this check, so a field across the end is
        // cut, not refused: 4 bytes at offset 6 of an 8-byte buffer write their first 2.
        if (offset < size()) {
            m_bytes[offset] = static_cast<std::uint8_t>(value);
        }
    }

    void bytes(std::size_t offset, std::span<const std::uint8_t> values) const
    {
        const auto rest = from(offset).m_bytes;
        std::copy_n(values.begin(), std::min(values.size(), rest.size()), rest.begin());
    }

    void littleEndian(std::size_t offset, std::size_t width, std::uint64_t value) const
    {
        for (std::size_t i = 0; i < width; ++i) {
            // The cast in byte() keeps the low eight bits of each shift: 0x1234 in a width of 2
            // becomes 34 12. A width above 8 would shift by 64 bits or more, which is undefined.
            byte(offset + i, value >> (8 * i));
        }
    }

    void bigEndian(std::size_t offset, std::size_t width, std::uint64_t value) const
    {
        for (std::size_t i = 0; i < width; ++i) {
            byte(offset + i, value >> (8 * (width - 1 - i)));
        }
    }

    void wwn(std::size_t offset, std::uint64_t name) const { bigEndian(offset, 8, name); }

    /// A text that fills its field is left unterminated.
    void text(std::size_t offset, std::size_t width, std::string_view value, char padding = '\0') const
    {
        // The whole width is written: "AB" in a width of 4 is followed by two padding characters,
        // and a longer text is cut.
        for (std::size_t i = 0; i < width; ++i) {
            byte(offset + i, static_cast<std::uint8_t>(i < value.size() ? value[i] : padding));
        }
    }

private:
    std::span<std::uint8_t> m_bytes;
};

inline Bytes copyOf(const void* data, std::size_t size)
{
    const auto* first = static_cast<const std::uint8_t*>(data);
    return {first, first + size};
}

// Unlike Output, the readers know no end, so the caller has to make sure that offset + width bytes
// are there.
inline std::uint64_t readBigEndian(const void* data, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | static_cast<const std::uint8_t*>(data)[offset + i];
    }
    return value;
}

template <class Number>
Number readLittleEndian(const void* data, std::size_t offset)
{
    std::uint64_t value = 0;
    // Runs from the last byte down to the first, the test coming before the decrement because i is
    // unsigned. The bytes 34 12 give 0x12, then 0x1234.
    for (std::size_t i = sizeof(Number); i-- > 0;) {
        value = value << 8 | static_cast<const std::uint8_t*>(data)[offset + i];
    }
    return static_cast<Number>(value);
}

inline std::uint64_t readWwn(const void* data, std::size_t offset)
{
    return readBigEndian(data, offset, 8);
}

} // namespace fabric

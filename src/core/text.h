// Texts made of, and read from, the bytes of devices and settings files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::span<const std::uint8_t>;

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* format, ...);

enum class HexStyle {
    key,    ///< 21000AFF, as in CIM keys and values
    plain,  ///< 21000aff
    dashed, ///< 21-00-0a-ff, as in the core message log
};

/// A world-wide name or another identifier in hexadecimal, first byte first.
std::string HexText(Bytes bytes, HexStyle style);

/// The text in a field of fixed width: up to its first zero byte, or all of it.
std::string FieldText(std::span<const char> field);
std::string FieldText(Bytes field);

/// The non-empty pieces of `text` between any of the delimiters.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view delimiters);

/// Like atoi, but a number that is out of range becomes the nearest that is not.
std::int32_t LeadingDecimal(const std::string& text);

inline bool Contains(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

inline std::uint32_t BigEndian(Bytes bytes)
{
    std::uint32_t number = 0;
    for (const std::uint8_t byte : bytes) {
        number = number << 8 | byte;
    }
    return number;
}

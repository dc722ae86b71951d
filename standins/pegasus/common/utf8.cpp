#include "utf8.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <array>
#include <bit>

namespace Pegasus::Internal {
namespace {

constexpr char32_t highSurrogates = 0xD800;
constexpr char32_t lowSurrogates = 0xDC00;
constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t supplementaryPlanes = 0x10000;
constexpr char32_t lastCodePoint = 0x10FFFF;

/// The first code point that needs as many continuation bytes as the index says (RFC 3629).
constexpr std::array<char32_t, 4> firstCodePoint{0, 0x80, 0x800, supplementaryPlanes};

bool isIn(char32_t surrogates, char32_t code)
{
    return code >= surrogates && code < surrogates + 0x400;
}

bool isSurrogate(char32_t code)
{
    return isIn(highSurrogates, code) || isIn(lowSurrogates, code);
}

[[noreturn]] void throwBadSequence()
{
    throw Exception(Reason{"The byte sequence is not valid UTF-8."});
}

char32_t takeSequence(std::string_view& bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length < 2 || length > firstCodePoint.size() || length > bytes.size()) {
        throwBadSequence();
    }
    char32_t code = lead & (0x7FU >> length);
    for (const char byte : bytes.substr(1, length - 1)) {
        if ((byte & 0xC0) != 0x80) {
            throwBadSequence();
        }
        code = code << 6 | (byte & 0x3F);
    }
    if (code < firstCodePoint[length - 1] || code > lastCodePoint || isSurrogate(code)) {
        throwBadSequence();
    }
    bytes.remove_prefix(length);
    return code;
}

char32_t takeCodePoint(std::u16string_view& units)
{
    const char32_t first = units.front();
    units.remove_prefix(1);
    if (isIn(highSurrogates, first) && !units.empty() && isIn(lowSurrogates, units.front())) {
        const char32_t second = units.front();
        units.remove_prefix(1);
        return supplementaryPlanes + ((first - highSurrogates) << 10) + (second - lowSurrogates);
    }
    return isSurrogate(first) ? replacementCharacter : first;
}

} // namespace

std::size_t decodeUtf8(std::string_view bytes, char16_t* out)
{
    std::size_t count = 0;
    while (!bytes.empty()) {
        if (const auto byte = static_cast<unsigned char>(bytes.front()); byte < firstCodePoint[1]) {
            out[count++] = byte;
            bytes.remove_prefix(1);
        } else if (const char32_t code = takeSequence(bytes); code < supplementaryPlanes) {
            out[count++] = static_cast<char16_t>(code);
        } else {
            out[count++] = static_cast<char16_t>(highSurrogates + ((code - supplementaryPlanes) >> 10));
            out[count++] = static_cast<char16_t>(lowSurrogates + (code & 0x3FF));
        }
    }
    return count;
}

std::size_t encodeUtf8(std::u16string_view units, char* out)
{
    constexpr std::array<char32_t, 4> leadBits{0x00, 0xC0, 0xE0, 0xF0};
    std::size_t count = 0;
    while (!units.empty()) {
        const char32_t code = takeCodePoint(units);
        std::size_t following = 0;
        while (following + 1 < firstCodePoint.size() && code >= firstCodePoint[following + 1]) {
            ++following;
        }
        out[count++] = static_cast<char>(leadBits[following] | code >> (6 * following));
        while (following-- > 0) {
            out[count++] = static_cast<char>(0x80 | (code >> (6 * following) & 0x3F));
        }
    }
    return count;
}

} // namespace Pegasus::Internal

#pragma once

#include <cstddef>
#include <string_view>

namespace Pegasus::Internal {

/// Writes at most one unit for each byte and returns their number. Throws Exception for a bad sequence.
std::size_t decodeUtf8(std::string_view bytes, char16_t* out);

inline constexpr std::size_t maxBytesPerUnit = 3;

/// Returns the number of bytes written. Half a surrogate pair becomes U+FFFD.
std::size_t encodeUtf8(std::u16string_view units, char* out);

} // namespace Pegasus::Internal

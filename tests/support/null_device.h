#pragma once

namespace support {

/// The file that reads as empty and takes whatever is written to it.
#ifdef _WIN32
inline constexpr const char* nullDevice = "NUL";
#else
inline constexpr const char* nullDevice = "/dev/null";
#endif

} // namespace support

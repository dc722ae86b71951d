// What the device-management library and the failover library share.
#pragma once

#include "simulator/serve.h"

namespace fabric {

namespace status {
inline constexpr std::uint32_t ok = 0;
inline constexpr std::uint32_t checkCondition = 0x20000040;
inline constexpr std::uint32_t reservation = 0x20000045;
inline constexpr std::uint32_t invalidParameter = 0x20000064;
inline constexpr std::uint32_t busy = 0x20000067;
inline constexpr std::uint32_t noMoreAdapters = 0x2000006D;
inline constexpr std::uint32_t adapterNotSupported = 0x20000071;
inline constexpr std::uint32_t bufferTooSmall = 0x20000072;
inline constexpr std::uint32_t noMemory = 0x20000074;

// The simulator's own, for failures that no caller tells apart.
inline constexpr std::uint32_t invalidHandle = 0x20000101;
inline constexpr std::uint32_t adapterGone = 0x20000102;
inline constexpr std::uint32_t noSuchTarget = 0x20000103;
inline constexpr std::uint32_t notAvailable = 0x20000104;
} // namespace status

inline PassedHandle device(std::uint32_t handle)
{
    return {{HandleKind::device, handle}, status::invalidHandle, status::adapterGone};
}

} // namespace fabric

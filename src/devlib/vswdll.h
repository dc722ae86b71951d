// The maker's switch-management library, vswdll_mt. Every call returns 0 for success.
#pragma once

#include <cstdint>

using VswConnection = std::uint32_t;

inline constexpr std::uint32_t VSW_BEACON_ON = 1;
inline constexpr std::uint32_t VSW_BEACON_OFF = 2;

extern "C" {

std::uint32_t vsw_IPConnect(const char* address, const char* user, const char* secret, VswConnection* connection);
std::uint32_t vsw_swSwitchGetBeacon(VswConnection connection, std::uint32_t* beacon);
std::uint32_t vsw_Disconnect(VswConnection connection);

} // extern "C"

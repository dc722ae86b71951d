// What the files of this layer share.
#pragma once

#include <win32_control.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace win32 {

extern std::atomic<int> g_openHandles;

/// Windows' pseudo-handle of the calling process: it needs no closing, and here it stands for nothing to wait for.
// NOLINTNEXTLINE(performance-no-int-to-ptr): Windows' own value, which is never dereferenced
inline void* const currentProcess = reinterpret_cast<HANDLE>(std::intptr_t{-1});

void setLastError(DWORD error);

/// Sets the last error and gives the result by which the call reports a failure.
template <class Result = BOOL>
Result failWith(DWORD error, Result result = {})
{
    setLastError(error);
    return result;
}

/// Starts a thread with all signals blocked, since those sent to the process are the server's to take.
std::thread startThread(std::function<void()> body);

// What a test has set up. In a server nothing ever is.

/// True, with the last error set, when this use of the call is to fail.
bool isToFail(Call call);

struct Computer {
    std::array<char, 256> name;
    std::array<std::uint8_t, 16> address;
    std::size_t addressLength;
};
std::optional<Computer> fakeComputer();

struct WindowsVersion {
    DWORD platformId;
    DWORD majorVersion;
    bool wow64;
};
std::optional<WindowsVersion> fakeWindowsVersion();

/// Milliseconds on the fake clock, if it is in use.
std::optional<std::int64_t> fakeTime();

/// True, with the fake clock moved on, once a pause that lasts until `deadline` may end.
bool isPauseOver(std::int64_t deadline);

/// For a pause that ended before its deadline.
void abandonPause();

} // namespace win32

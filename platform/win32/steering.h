// What a test has set up, as the Windows calls see it. The POSIX rendering of the calls and the steering of Windows'
// own calls both build on it; in a server nothing is ever set up.
#pragma once

#include <winsock2.h>
#include <win32_control.h>
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace win32 {

void setLastError(DWORD error);

/// Sets the last error and gives the result by which the call reports a failure.
template <class Result = BOOL>
Result failWith(DWORD error, Result result = {})
{
    setLastError(error);
    return result;
}

/// True, with the last error set, when this use of the call is to fail.
bool isToFail(Call call);

struct Computer {
    std::array<char, 256> name;
    std::array<std::uint8_t, 16> address;
    std::size_t addressLength;
};
std::optional<Computer> fakeComputer();

/// GetComputerNameA's answer, given the name.
BOOL giveComputerName(const char* name, LPSTR buffer, LPDWORD size);

/// gethostbyname's answer that the name resolves to that address. Like Windows Sockets, each thread has one.
hostent* resolvedTo(const void* address, std::size_t length);

/// gethostbyname's answer on the fake computer, which knows only its own name; none if there is no fake computer.
std::optional<hostent*> resolveOnFakeComputer(const char* name);

struct WindowsVersion {
    DWORD platformId;
    DWORD majorVersion;
    bool wow64;
};
std::optional<WindowsVersion> fakeWindowsVersion();

/// GetVersionExA's answer for the fake version of Windows; none if there is no fake version.
std::optional<BOOL> giveFakeVersion(LPOSVERSIONINFOA version);

/// Milliseconds on the fake clock, if it is in use.
std::optional<std::int64_t> fakeTime();

/// True, with the fake clock moved on, once a pause that lasts until `deadline` may end.
bool isPauseOver(std::int64_t deadline);

/// For a pause that ended before its deadline.
void abandonPause();

/// A wait under the fake clock: true as soon as `acquire` succeeds, false once the pause until `deadline` is over.
/// `rest` lets a little real time pass between tries.
template <class Acquire, class Rest>
bool pauseUntil(std::int64_t deadline, Acquire acquire, Rest rest)
{
    while (!acquire()) {
        if (isPauseOver(deadline)) {
            return false;
        }
        rest();
    }
    abandonPause();
    return true;
}

} // namespace win32

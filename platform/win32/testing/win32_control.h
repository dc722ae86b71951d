// Lets a test steer the POSIX implementation of the Windows calls. The provider never includes this.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace win32 {

/// Undoes everything below.
void reset();

enum class Call {
    createMutex,
    releaseMutex,
    createSemaphore,
    createEvent,
    createThread,
    waitForSingleObject,
    waitForSemaphore, ///< WaitForSingleObject on a semaphore only
    generateConsoleCtrlEvent,
    getComputerName,
    getVersionEx,
    count
};

inline constexpr int always = std::numeric_limits<int>::max();

/// Lets the next `after` uses of the call succeed, then fails it `times` times.
void failCall(Call call, int times = always, int after = 0);

/// The computer name, and the address that it resolves to; no bytes: it does not resolve.
void setComputer(std::string_view name, const std::vector<std::uint8_t>& address);

/// Makes the host pass for that version of Windows.
void setWindowsVersion(std::uint32_t platformId, std::uint32_t majorVersion, bool wow64);

/// Stops the clock. From now on a wait with a time-out is a pause, which ends only when skipPauses allows it to.
void useFakeClock();

/// Lets pauses of that much more in all end at once, each moving the clock on by its length.
void skipPauses(std::chrono::milliseconds allowance);

/// Waits until a thread sits in a pause that the allowance does not cover. False if none gets there within a minute.
[[nodiscard]] bool awaitPause();

/// Mutexes, semaphores, events and threads that were created and not closed.
int openHandles();

} // namespace win32

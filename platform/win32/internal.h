// What the files of the POSIX rendering share.
#pragma once

#include "steering.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace win32 {

/// Windows' pseudo-handle of the calling process: it needs no closing, and it is never signalled while one waits.
// NOLINTNEXTLINE(performance-no-int-to-ptr): Windows' own value, which is never dereferenced
inline void* const currentProcess = reinterpret_cast<HANDLE>(std::intptr_t{-1});

/// Starts a thread with all signals blocked, since those sent to the process are the server's to take.
std::thread startThread(std::function<void()> body);

} // namespace win32

// Operating-system services: the core critical section, the run flag, pauses, the clock and the host's identity.
#pragma once

#include <cstdint>
#include <string>

// The core critical section guards the inventory. A request takes it after the request mutex, never before. Like the
// Windows mutex that it is, its owner may take it again: an association holds it across the walks of its endpoints,
// and each walk takes it too. Each of these logs its own failure.
bool OSSInitCriticalSection();
void OSSDeleteCriticalSection();
void OSSEnterCriticalSection();
void OSSLeaveCriticalSection();

class CoreLock {
public:
    CoreLock() { OSSEnterCriticalSection(); }
    CoreLock(const CoreLock&) = delete;
    CoreLock& operator=(const CoreLock&) = delete;
    ~CoreLock() { OSSLeaveCriticalSection(); }
};

/// Sets the run flag. False when the event that ends pauses cannot be created.
[[nodiscard]] bool OSSInitRunFlag();
void OSSDeleteRunFlag();
bool OSSIsRunning();

/// Clears the run flag, which ends any pause at once.
void OSSStop();

void OSSSleep(std::uint32_t seconds);

/// Whole seconds since it was made, whatever happens to the time of day. It must be read at least every 49 days.
class Stopwatch {
public:
    Stopwatch();
    std::int64_t seconds();

private:
    std::uint32_t m_lastTick;
    std::int64_t m_milliseconds = 0;
};

enum class HostAddressKind { computerName = 2, fourBytes = 4, sixBytes = 6 };

struct OSSHostAddress {
    std::string text;
    HostAddressKind kind;
};

/// The first address of the computer name, resolved afresh; the name itself when it has none.
OSSHostAddress OSSGetHostAddress();

/// Whether this is a 32-bit process on 64-bit Windows.
bool OSSIsWow64();

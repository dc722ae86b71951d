// How the core tells its owner of a change.
#pragma once

#include <cstdint>

struct CoreNotification {
    enum class Kind { stateChanged = 0, rebuilt = 1, pathMoved = 5 };

    std::uint32_t instance;
    Kind kind;
    std::uint32_t status = 0;   ///< stateChanged: the adapter's new event word
    const char* data = nullptr; ///< pathMoved: the path
};

/// Runs on the polling thread with the core critical section held.
using CoreListener = void (*)(const CoreNotification&);

/// Only while there is no polling thread.
void CoreSetListener(CoreListener listener);

void CoreNotifyClients(const CoreNotification& notification);

// What a poll learns of the adapters' links. The caller holds the core critical section.
#pragma once

#include "core/coredb.h"

/// Reads every adapter's asynchronous events. True when the inventory must be rebuilt.
[[nodiscard]] bool CoreHandleAEN();

/// Checks every adapter's port. True when the inventory must be rebuilt.
[[nodiscard]] bool CoreHandlePortStateChange();

/// For a request: reads the port's properties into the record and resets the event word to match. A change that it
/// sees before the polling thread does is left for the next poll to announce. False if they cannot be read. A read
/// that fails, or finds the port neither online nor offline, tells nothing of the link: the word keeps what clients
/// were told of it.
bool CoreRefreshPort(CoreDevice& device);

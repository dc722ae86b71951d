// What a poll learns of the adapters' links. The caller holds the core critical section.
#pragma once

#include "core/coredb.h"

/// Reads every adapter's asynchronous events. True when the inventory must be rebuilt.
[[nodiscard]] bool CoreHandleAEN();

/// What the port checks ask of the inventory, each more than the one before.
enum class RescanAsk {
    nothing,
    retry,   ///< only to try again a scan that could not read a port
    rebuild, ///< something changed
};

/// Checks every adapter's port.
[[nodiscard]] RescanAsk CoreHandlePortStateChange();

/// For a request: reads the port's properties into the record and resets the event word to match. A change that it
/// sees before the polling thread does is left for the next poll to announce. False if they cannot be read, which
/// tells nothing: the word keeps what clients were told of the link.
bool CoreRefreshPort(CoreDevice& device);

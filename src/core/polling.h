// The polling thread: the first scan, then a tick every second until the run flag is cleared.
#pragma once

#include "core/coredb.h"
#include "core/discovery.h"

#include <cstdint>
#include <utility>
#include <vector>

/// The body of the polling thread; nothing escapes it. It calls `firstScanDone` exactly once, however the scan went.
void CorePollingLoop(void (*firstScanDone)());

/// What a scan found behind an adapter's port: each target's port name with the numbers of its logical units.
using TargetsFound = std::vector<std::pair<Wwn, std::vector<std::uint16_t>>>;

/// What a rebuild hands on from an adapter's old record to its new one.
struct DeviceSnapshot {
    Wwn nodeWWN;
    Wwn portWWN;
    std::uint32_t instance;
    std::uint32_t state;
    AdapterHistory history;
    TargetsFound targets;
    /// A scan that went on where a rebuild stopped has passed its instance without finding it: the card was removed,
    /// or a card before it was, which moves it to the instance before. The next rebuild is the last to look for it.
    bool passed = false;
};

/// Where the scans of the inventory stand. A scan stops short at an adapter that fails to open, and each poll opens it
/// again until it is free, at no cost while it is not: only what it finds is news. What the adapters that a rebuild
/// has not reached had is kept for the records that a scan makes of them; what a rebuild has passed without finding
/// them is gone. So it keeps one adapter at most for each instance.
struct Scans {
    ScanPosition position;            ///< none once the last scan has passed the last adapter
    std::vector<DeviceSnapshot> kept; ///< of adapters that the last rebuild did not reach, and no scan found since
};

/// Replaces the inventory with a fresh scan, keeping what is known of ports that are down, and notifies of it. The
/// caller holds the core critical section.
void DeviceStatePersist(Scans& scans);

// The polling thread: the first scan, then a tick every second until the run flag is cleared.
#pragma once

#include "core/coredb.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// The body of the polling thread; nothing escapes it. It calls `firstScanDone` exactly once, however the scan went.
void CorePollingLoop(void (*firstScanDone)());

/// What a scan found behind an adapter's port: each target's port name with its number of logical units.
using TargetsFound = std::vector<std::pair<Wwn, std::size_t>>;

/// What a rebuild keeps of an adapter for its new record.
struct DeviceSnapshot {
    DeviceIdentity identity;
    std::uint32_t instance;
    std::uint32_t state;
    PortRescans rescans;
    TargetsFound targets;
    int missedRebuilds = 0; ///< in a row, since it was last in the inventory
};

/// What the polling thread remembers of the adapters that a rebuild did not find again. A scan ends at the first
/// adapter that fails to open, which may be busy for a moment, and an adapter that is not in the inventory asks for no
/// rebuild. So the polls that follow rebuild again while an adapter is missing, until it is back or has been looked
/// for three times. What it had is kept for a later rebuild that finds it, if its name can tell it from another card.
class RebuildRetries {
public:
    /// The retries span at least three polling intervals, time enough for an adapter to be free again, and a card
    /// that was really removed costs no more than three more rescans and alerts.
    static constexpr int limit = 3;

    bool due() const;

    /// What the rebuilds are to give back to the adapters that they find again.
    const std::vector<DeviceSnapshot>& lost() const { return m_lost; }

    /// After a rebuild: the adapters that it did not find again.
    void count(std::vector<DeviceSnapshot> missed);

private:
    std::vector<DeviceSnapshot> m_lost;
};

/// Replaces the inventory with a fresh scan, keeping what is known of ports that are down, and notifies of it. The
/// caller holds the core critical section.
void DeviceStatePersist(RebuildRetries& retries);

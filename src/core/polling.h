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
};

/// What the polling thread remembers of a rebuild that found fewer adapters than it freed. A scan ends at the first
/// adapter that fails to open, which may be busy for a moment, and an adapter that is not in the inventory asks for
/// no rebuild. So the polls that follow rebuild again, until as many adapters are back or the retries run out.
class RebuildRetries {
public:
    /// The retries span at least three polling intervals, time enough for an adapter to be free again, and a card
    /// that was really removed costs no more than three more rescans and alerts.
    static constexpr int limit = 3;

    bool due() const { return m_left > 0; }

    /// What the retries are to give back to the adapters that they find again.
    const std::vector<DeviceSnapshot>& lost() const { return m_lost; }

    /// After a rebuild that freed `freed` adapters and found `found`: `lost` holds those that it did not find.
    void count(std::size_t freed, std::size_t found, std::vector<DeviceSnapshot> lost);

private:
    std::size_t m_expected = 0; ///< the adapters that the inventory held before it came up short
    int m_left = 0;
    std::vector<DeviceSnapshot> m_lost;
};

/// Replaces the inventory with a fresh scan, keeping what is known of ports that are down, and notifies of it. The
/// caller holds the core critical section.
void DeviceStatePersist(RebuildRetries& retries);

// The polling thread: the first scan, then a tick every second until the run flag is cleared.
#pragma once

/// The body of the polling thread; nothing escapes it. It calls `firstScanDone` exactly once, however the scan went.
void CorePollingLoop(void (*firstScanDone)());

/// Replaces the inventory with a fresh scan, keeping what is known of ports that are down, and notifies of it. The
/// caller holds the core critical section.
void DeviceStatePersist();

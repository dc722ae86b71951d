// Fills the inventory. Runs on the polling thread with the core critical section held, pauses included.
#pragma once

#include <cstdint>
#include <optional>

/// Where a scan goes on: the instance of the next adapter to open, or none once the scan has passed the last adapter.
/// A scan stops short at an adapter that fails to open, which may be busy for a moment.
using ScanPosition = std::optional<std::uint32_t>;

/// Opens the adapters from `position` on, appends the record of each one, and leaves `position` where the scan
/// stopped, also when it throws. Whatever fails in an adapter's discovery is logged, and discovery goes on without it.
void CoreScanDevices(ScanPosition& position);

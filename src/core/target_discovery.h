// The three sources of an adapter's targets. They are read in this order, and each adds only what is still missing.
#pragma once

#include "core/coredb.h"

/// The discovered-target list.
void RetrieveTargetSummaryForDevice(CoreDevice& device);

/// The port database.
void RetrievePortSummaryForDevice(CoreDevice& device);

/// The failover library's persistent list. Its targets may be absent, so they get no SCSI commands.
void RetrieveTargetPersistForDevice(CoreDevice& device);

/// Whether the adapter tells targets apart by port ID rather than by their names. Asks the library each time.
bool CoreBindsByPortId(const CoreDevice& device);

/// The adapter's target that is that port, by the adapter's way of binding.
CoreTarget* CoreFindTarget(CoreDevice& device, const KVRemotePort& port);

/// Reads the target's beacon setting into its record. False, with the record as it was, without the settings file.
bool CoreReadTargetBeacon(const CoreDevice& device, CoreTarget& target);

// Reads a switch's beacon through its management interface.
#pragma once

#include "core/fabric_queries.h"

enum class BeaconState { off = 0, on = 1, undetermined = 100 };

/// Logs in with the user and secret of the settings. No log-in is tried without a secret or a usable address.
BeaconState ReadSwitchBeacon(const CtManagementAddress& managementAddress);

// What the failover library knows of an adapter's targets and logical units.
#pragma once

#include "core/coredb.h"

// The merges that end an adapter's discovery. A query that fails is logged and leaves the targets as they are.
void RetrieveLunDataForTargets(CoreDevice& device);
void RetrieveTargetDataForTargets(CoreDevice& device);

/// Marks the logical units whose current path is on their target, so that polls report only later moves.
void RetrievePathDataForTargets(CoreDevice& device);

/// Notifies of every logical unit whose current path has moved to its target.
void CoreHandleLunPathChange();

/// Keeps the system parameters' flags at 0, if the first adapter has failover.
void CoreRestoreFailoverSysParam();

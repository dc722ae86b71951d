// Finds, identifies and measures the logical units of a target.
#pragma once

#include "core/coredb.h"

#include <cstdint>

/// A unit that fails a step is logged and left out.
void RetrieveLunsForTarget(const CoreDevice& device, CoreTarget& target);

/// For the log, where one block more or less does not matter.
std::uint64_t CapacityInMB(std::uint32_t lastLba, std::uint32_t blockLength);

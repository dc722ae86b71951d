// TEST UNIT READY, and what its many answers mean. The log lines are an operator's only clue to a missing unit.
#pragma once

#include "core/coredb.h"

#include <cstdint>

/// Whether the target answers at all.
bool CheckTargetReady(const CoreDevice& device, const CoreTarget& target);

enum class LunReadiness { refused, ready, passivePath };

LunReadiness CheckLunReady(const CoreDevice& device, const CoreTarget& target, std::uint16_t lun);

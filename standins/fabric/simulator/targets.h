// What can be seen from a port. One that is not online sees nothing.
#pragma once

#include "simulator/serve.h"

namespace fabric {

std::span<const Target> visibleTargets(const Port& port);
std::vector<const Target*> listedTargets(const Port& port, TargetList list);
const Target* findTarget(const Port& port, std::uint64_t portWWN);
const Target* discoveredTarget(const Port& port, std::size_t index);

/// The Request::findTarget of a call that passes an index into the discovered targets.
decltype(Request::findTarget) byDiscoveredIndex(std::size_t index);

/// Calls `visit` with the description and the number of each logical unit.
template <class Visit>
void forEachUnit(const Target& target, Visit visit)
{
    for (const Lun& lun : target.luns) {
        for (std::size_t repeat = 0; repeat < lun.count; ++repeat) {
            visit(lun, lun.number + repeat);
        }
    }
}

} // namespace fabric

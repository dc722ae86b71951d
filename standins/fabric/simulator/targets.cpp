/*
 * Finds the targets that a port sees, with visibleTargets as the one place that checks the port's
 * state. Results point into the port's own targets, so they must not outlive a change to the
 * fabric.
 */
#include "simulator/targets.h"

namespace fabric {

std::span<const Target> visibleTargets(const Port& port)
{
    return port.state == Port::online ? port.targets : std::span<const Target>{};
}

std::vector<const Target*> listedTargets(const Port& port, TargetList list)
{
    std::vector<const Target*> listed;
    for (const Target& target : visibleTargets(port)) {
        if (target.lists.contains(list)) {
            listed.push_back(&target);
        }
    }
    return listed;
}

const Target* findTarget(const Port& port, std::uint64_t portWWN)
{
    const auto targets = visibleTargets(port);
    const auto found = std::ranges::find(targets, portWWN, &Target::portWWN);
    return found != targets.end() ? &*found : nullptr;
}

const Target* discoveredTarget(const Port& port, std::size_t index)
{
    // The index counts listed targets only: if the first target is not in the discovered list,
    // index 0 is the second.
    const auto listed = listedTargets(port, TargetList::discovered);
    return index < listed.size() ? listed[index] : nullptr;
}

decltype(Request::findTarget) byDiscoveredIndex(std::size_t index)
{
    // Runs later, under serve's lock, so it keeps the index and not a target.
    return [index](const Context& context) {
        const Target* target = context.port != nullptr ? discoveredTarget(*context.port, index) : nullptr;
        return target != nullptr ? std::optional(target->portWWN) : std::nullopt;
    };
}

} // namespace fabric

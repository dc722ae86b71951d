#include "simulator/handle_table.h"

namespace fabric {

std::uint32_t HandleTable::open(const OpenHandle& entry)
{
    // The HBA API wrapper keeps 16 bits of a handle. Values come round as late as that allows, so a stale one shows.
    constexpr std::uint32_t highest = 0xFFFF;
    if (m_open.size() == highest) {
        return 0;
    }
    do {
        m_last = m_last % highest + 1;
    } while (!m_open.emplace(m_last, entry).second);
    return m_last;
}

OpenHandle* HandleTable::find(Handle handle)
{
    const auto found = m_open.find(handle.value);
    return found != m_open.end() && found->second.kind == handle.kind ? &found->second : nullptr;
}

OpenHandles HandleTable::count() const
{
    OpenHandles counts{.hbaApiLibrary = m_hbaApiLoaded};
    for (const auto& [value, entry] : m_open) {
        counts.devices += entry.kind == HandleKind::device;
        counts.devicesWithEvents += entry.eventsEnabled;
        counts.hbaApiAdapters += entry.kind == HandleKind::hbaApiAdapter;
        counts.switchConnections += entry.kind == HandleKind::switchConnection;
    }
    return counts;
}

} // namespace fabric

#pragma once

#include "fabric/control.h"

#include <map>

namespace fabric {

enum class HandleKind { device, hbaApiAdapter, switchConnection };

struct Handle {
    HandleKind kind;
    std::uint32_t value;
};

struct OpenHandle {
    HandleKind kind;
    std::uint64_t name;       ///< The world-wide name of the port or switch.
    std::size_t instance = 0; ///< Where the port was in the list when it was opened.
    bool eventsEnabled = false;
};

/// The open handles of all the libraries. They share one range of values, so one library's is never valid in another.
class HandleTable {
public:
    /// Gives 0 when every value is in use.
    std::uint32_t open(const OpenHandle& entry);
    OpenHandle* find(Handle handle);
    void close(Handle handle) { m_open.erase(handle.value); }
    void clear()
    {
        m_open.clear();
        m_hbaApiLoaded = false;
    }
    /// The HBA API's vendor library has no handle, but the wrapper's load is open until its free all the same.
    void setHbaApiLoaded(bool loaded) { m_hbaApiLoaded = loaded; }
    OpenHandles count() const;

private:
    std::map<std::uint32_t, OpenHandle> m_open;
    bool m_hbaApiLoaded = false;
    std::uint32_t m_last = 0;
};

} // namespace fabric

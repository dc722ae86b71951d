// The road that every call of every library takes: record, observer, handle check, script, and only then its own work.
#pragma once

#include "fabric/control.h"
#include "simulator/bytes.h"
#include "simulator/handle_table.h"

namespace fabric {

/// What a call works on, under the lock.
struct Context {
    Fabric& fabric;
    HandleTable& handles;
    OpenHandle* handle = nullptr;   ///< Set for a call that passes a handle.
    Port* port = nullptr;           ///< Set for a call that passes an adapter's handle.
    const Script* script = nullptr; ///< The one that acts on this call, if any.
};

/// A handle as a call passes it, with its library's statuses for one that is of no use.
struct PassedHandle : Handle {
    std::uint32_t notOpen;
    std::uint32_t portGone;
};

struct Request {
    Call call;
    Output answer;
    Output sense;
    std::uint32_t* count = nullptr; ///< A count that is handed back apart from the answer.
    /// For a call that does not pass its target's name.
    std::function<std::optional<std::uint64_t>(const Context&)> findTarget;
};

using Work = std::function<std::uint32_t(const Context&)>;

// Each gives the call's status: a script's, or else that of `work`.
std::uint32_t serve(Request request, const Work& work);
std::uint32_t serve(const PassedHandle& handle, Request request, const Work& work);
std::uint32_t serveClose(const PassedHandle& handle, std::string name);

/// The HBA API's vendor library is loaded, or freed.
void setHbaApiLoaded(bool loaded);

} // namespace fabric

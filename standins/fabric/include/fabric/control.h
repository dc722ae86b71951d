// How a test steers and watches the simulated fabric. Any thread may call these at any time.
#pragma once

#include "fabric/model.h"

#include <functional>
#include <iosfwd>

namespace fabric {

/// Replaces the fabric. fabric.json is ignored from now until reset(). Open handles stay valid, here as after any other
/// change: each follows the port with its world-wide name, and its calls fail while there is none.
/// This and the next two throw std::invalid_argument for a script that names no call.
void set(Fabric fabric);

/// Changes the fabric in one step. `edit` runs under the lock, so it must not call the libraries or this interface.
void change(const std::function<void(Fabric&)>& edit);

void addScript(Script script);

/// A copy of the fabric as it is now.
Fabric current();

/// Back to the start: the fabric follows fabric.json, and there is no handle, misuse, record or observer.
void reset();

struct OpenHandles {
    std::size_t devices = 0;
    std::size_t devicesWithEvents = 0;
    std::size_t hbaApiAdapters = 0;
    std::size_t switchConnections = 0;
    /// The HBA API's wrapper holds the vendor library from a load that succeeds to a free.
    bool hbaApiLibrary = false;

    bool operator==(const OpenHandles&) const = default;
};

/// What is open, in words: "nothing open", or a list such as "1 HBA API adapter, the HBA API library loaded".
std::ostream& operator<<(std::ostream& out, const OpenHandles& open);

/// A close that is scripted to fail gives up its handle all the same, and so does a free of the HBA API library.
OpenHandles openHandles();

/// A line for each of the first calls that passed a handle that was not open, a second close included.
std::vector<std::string> misuses();

struct Call {
    std::string name; ///< As in callNames().
    std::optional<std::size_t> port;
    /// The target's name that the call passes or whose index it passes, a CT request's operand, or the switch's name.
    std::optional<std::uint64_t> target;
    std::optional<std::uint16_t> lun;
    /// The port database's mode, the NVRAM region or variable, the failover list, or the kind of a path query.
    std::optional<std::uint32_t> mode;
    Bytes request;              ///< The CDB, the CT request, or the block that the failover library is given.
    std::size_t answerSize = 0; ///< Of the caller's buffer.
    std::string address;        ///< This and the user are a log-in's. Its secret is not kept.
    std::string user;
};

/// Starts an empty record of calls, or ends recording and keeps the record.
void recordCalls(bool on = true);

/// The recorded calls in order: all of them, or those that a script for `name` would match.
std::vector<Call> calls(std::string_view name = {});

/// `observer` runs ahead of each call, on the caller's thread and outside the lock, so it may block or change the
/// fabric. An empty one ends this, though not a run that has begun.
void observeCalls(std::function<void(const Call&)> observer);

} // namespace fabric

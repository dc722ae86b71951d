/*
 * Holds the one simulated fabric of the process, and lets a test describe it, script its calls and
 * see what was called or left open. All of it lives in a single State, and each function here that
 * touches it holds its mutex meanwhile. The fabric comes from a file, which is looked at again
 * before a change or a copy, or from set(), which drops the file until reset() puts a new one in
 * place. What callers get back are copies, so they can be read without the lock.
 */
#include "fabric/control.h"

#include "simulator/scripts.h"
#include "simulator/state.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace fabric {
namespace {

/// A mistyped name would match nothing, and leave a test that passes without testing.
void requireCallName(std::string_view name)
{
    if (!isCallName(name)) {
        throw std::invalid_argument("no such call: " + std::string(name));
    }
}

void requireCallNames(const Fabric& fabric)
{
    for (const Script& script : fabric.scripts) {
        requireCallName(script.call);
    }
}

} // namespace

State& state()
{
    // Never destroyed: a polling thread may still be calling while the process exits.
    static auto* const instance = new State;
    return *instance;
}

void set(Fabric fabric)
{
    // Checked before anything is touched, so a bad name throws with the old fabric and its file
    // still in place.
    requireCallNames(fabric);
    const std::lock_guard lock(state().mutex);
    state().file.reset();
    state().fabric = std::move(fabric);
}

void change(const std::function<void(Fabric&)>& edit)
{
    const std::lock_guard lock(state().mutex);
    // The edit has to start from the file's latest contents, or a later refresh could replace the
    // fabric and lose it.
    state().refresh();
    edit(state().fabric);
    requireCallNames(state().fabric);
}

void addScript(Script script)
{
    // change() checks names only after the edit, when the script would already be in the list.
    requireCallName(script.call);
    change([&](Fabric& fabric) { fabric.scripts.push_back(std::move(script)); });
}

Fabric current()
{
    const std::lock_guard lock(state().mutex);
    state().refresh();
    return state().fabric;
}

void reset()
{
    // Stays ahead of the lock, because observeCalls takes the same mutex itself.
    observeCalls({});
    const std::lock_guard lock(state().mutex);
    state().fabric = {};
    // A new file object has seen no stamp yet, so the next refresh reads the file even if it
    // hasn't changed since the last test.
    state().file.emplace();
    state().handles.clear();
    state().misuses.clear();
    state().recording = false;
    state().calls.clear();
}

OpenHandles openHandles()
{
    const std::lock_guard lock(state().mutex);
    return state().handles.count();
}

std::ostream& operator<<(std::ostream& out, const OpenHandles& open)
{
    std::string list;
    // Each item after the first brings its own comma: two devices and one switch connection give
    // "2 devices, 1 switch connection".
    const auto add = [&list](const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
    const auto count = [&add](std::size_t number, const char* one, const char* many) {
        if (number > 0) {
            add(std::to_string(number) + " " + (number == 1 ? one : many));
        }
    };
    count(open.devices, "device", "devices");
    count(open.devicesWithEvents, "device with events enabled", "devices with events enabled");
    count(open.hbaApiAdapters, "HBA API adapter", "HBA API adapters");
    count(open.switchConnections, "switch connection", "switch connections");
    if (open.hbaApiLibrary) {
        add("the HBA API library loaded");
    }
    return out << (list.empty() ? "nothing open" : list);
}

std::vector<std::string> misuses()
{
    const std::lock_guard lock(state().mutex);
    return state().misuses;
}

void recordCalls(bool on)
{
    const std::lock_guard lock(state().mutex);
    state().recording = on;
    // Switching on starts an empty list. Switching off keeps the list, so that it can still be
    // read.
    if (on) {
        state().calls.clear();
    }
}

std::vector<Call> calls(std::string_view name)
{
    if (!name.empty()) {
        requireCallName(name);
    }
    const std::lock_guard lock(state().mutex);
    std::vector<Call> found;
    std::ranges::copy_if(state().calls, std::back_inserter(found),
                         [&](const Call& call) { return name.empty() || covers(name, call.name); });
    return found;
}

// An empty function takes the observer away, and is stored as a null pointer.
void observeCalls(std::function<void(const Call&)> observer)
{
    // Declared ahead of the lock, so that the old observer is destroyed outside it.
    auto other = observer ? std::make_shared<const decltype(observer)>(std::move(observer)) : nullptr;
    const std::lock_guard lock(state().mutex);
    state().observer.swap(other);
}

} // namespace fabric

#include "fabric/control.h"

#include "simulator/scripts.h"
#include "simulator/state.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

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
    requireCallNames(fabric);
    const std::lock_guard lock(state().mutex);
    state().file.reset();
    state().fabric = std::move(fabric);
}

void change(const std::function<void(Fabric&)>& edit)
{
    const std::lock_guard lock(state().mutex);
    state().refresh();
    edit(state().fabric);
    requireCallNames(state().fabric);
}

void addScript(Script script)
{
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
    observeCalls({});
    const std::lock_guard lock(state().mutex);
    state().fabric = {};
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

std::vector<std::string> misuses()
{
    const std::lock_guard lock(state().mutex);
    return state().misuses;
}

void recordCalls(bool on)
{
    const std::lock_guard lock(state().mutex);
    state().recording = on;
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

void observeCalls(std::function<void(const Call&)> observer)
{
    // Declared ahead of the lock, so that the old observer is destroyed outside it.
    auto other = observer ? std::make_shared<const decltype(observer)>(std::move(observer)) : nullptr;
    const std::lock_guard lock(state().mutex);
    state().observer.swap(other);
}

} // namespace fabric

/*
 * Takes each call through the same steps under the state's mutex. begin locks, refreshes the
 * fabric, fills in the call's port and target, records it and shows it to the observer. The handle
 * is then looked up again, and perform lets a script, the work or both settle the answer. Contexts
 * point into the shared state, so the lock that begin returns must be held until the call's status
 * is known.
 */
#include "simulator/serve.h"

#include "simulator/scripts.h"
#include "simulator/scsi.h"
#include "simulator/state.h"

namespace fabric {
namespace {

constexpr std::size_t mostMisuses = 100;

/// Two ports may share a name, so the place that the handle was opened at is tried first.
Port* findPort(std::vector<Port>& ports, const OpenHandle& handle)
{
    if (handle.instance < ports.size() && ports[handle.instance].portWWN == handle.name) {
        return &ports[handle.instance];
    }
    // The fabric may have changed since the open. The first port of that name is then taken, or
    // none if the name is gone.
    const auto moved = std::ranges::find(ports, handle.name, &Port::portWWN);
    return moved != ports.end() ? &*moved : nullptr;
}

Context contextOf(const Handle* handle)
{
    Context context{state().fabric, state().handles};
    context.handle = handle != nullptr ? context.handles.find(*handle) : nullptr;
    // A switch connection's name is that of a target, so it is not looked up among the ports.
    if (context.handle != nullptr && handle->kind != HandleKind::switchConnection) {
        context.port = findPort(context.fabric.ports, *context.handle);
    }
    return context;
}

void completeCall(Request& request, const Context& context)
{
    Call& call = request.call;
    call.answerSize = request.answer.size();
    if (context.port != nullptr) {
        call.port = context.port - context.fabric.ports.data();
    }
    if (context.handle != nullptr && context.handle->kind == HandleKind::switchConnection) {
        call.target = context.handle->name;
    }
    // Comes last because it may need the context's port. Its result replaces the target even when
    // it is empty.
    if (request.findTarget) {
        call.target = request.findTarget(context);
    }
}

/// Takes the lock and makes the call known. The observer may have changed anything by the time this returns.
std::unique_lock<std::mutex> begin(const Handle* handle, Request& request)
{
    std::unique_lock lock(state().mutex);
    state().refresh();
    completeCall(request, contextOf(handle));
    // Recorded before the handle is checked, so refused calls are listed too.
    if (state().recording) {
        state().calls.push_back(request.call);
    }
    // The copied pointer keeps the observer alive if it is replaced while it runs. It runs
    // unlocked so that it can use functions that take the mutex, and the copy is let go before
    // locking again, so a last reference is not destroyed under the lock.
    if (auto observer = state().observer) {
        lock.unlock();
        (*observer)(request.call);
        observer.reset();
        lock.lock();
    }
    return lock;
}

std::uint32_t refuse(const PassedHandle& handle, const Call& call)
{
    // Beyond the limit a misuse is no longer noted, but the call is refused all the same.
    if (state().misuses.size() < mostMisuses) {
        state().misuses.push_back(call.name + ": handle " + std::to_string(handle.value) + " is not open");
    }
    return handle.notOpen;
}

std::uint32_t perform(const Request& request, Context context, const Work& work)
{
    context.script = takeScript(context.fabric.scripts, request.call);
    if (context.script == nullptr) {
        return work(context);
    }
    const Script& script = *context.script;
    // A script with status 5 keeps the work from running, unless stillAnswers is set; then the
    // work runs and 5 is still returned. Without a status, the work's own is returned.
    const bool works = script.status.value_or(0) == 0 || script.stillAnswers;
    const std::uint32_t ownStatus = works ? work(context) : 0;
    if (script.sense) {
        writeSense(request.sense, *script.sense);
    }
    if (script.count && request.count != nullptr) {
        *request.count = *script.count;
    }
    // Patches follow the work, so they overwrite what it answered.
    for (const Patch& patch : script.answer) {
        request.answer.bytes(patch.offset, patch.bytes);
    }
    return script.status.value_or(ownStatus);
}

} // namespace

std::uint32_t serve(Request request, const Work& work)
{
    const auto lock = begin(nullptr, request);
    return perform(request, contextOf(nullptr), work);
}

std::uint32_t serve(const PassedHandle& handle, Request request, const Work& work)
{
    const auto lock = begin(&handle, request);
    // Not the context that begin used: the observer may since have closed the handle or changed
    // the ports.
    const Context context = contextOf(&handle);
    if (context.handle == nullptr) {
        return refuse(handle, request.call);
    }
    if (context.port == nullptr && handle.kind != HandleKind::switchConnection) {
        return handle.portGone;
    }
    return perform(request, context, work);
}

std::uint32_t serveClose(const PassedHandle& handle, std::string name)
{
    Request request{.call = {.name = std::move(name)}};
    const auto lock = begin(&handle, request);
    if (state().handles.find(handle) == nullptr) {
        return refuse(handle, request.call);
    }
    // Whatever a script makes of the status: the caller has done all that it can.
    state().handles.close(handle);
    // The handle is closed, so the context has none. Scripts can still match by port, which begin
    // filled in while it was open.
    return perform(request, contextOf(nullptr), [](const Context&) { return 0U; });
}

// Takes the mutex itself, so it must not be called from within a Work, which runs with it held.
void setHbaApiLoaded(bool loaded)
{
    const std::lock_guard lock(state().mutex);
    state().handles.setHbaApiLoaded(loaded);
}

} // namespace fabric

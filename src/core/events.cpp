#include "core/events.h"

#include "core/core_log.h"
#include "core/library_call.h"
#include "core/notification.h"

#include <algorithm>
#include <array>
#include <span>

using namespace DeviceState;

namespace {

enum class Rebuild { no, yes };

struct EventType {
    const char* name;
    std::uint32_t code;
    std::uint32_t sets;
    std::uint32_t clears;
    Rebuild rebuild;
};

constexpr EventType eventTypes[] = {
    {"Lip Occurred", 1, loopInitialised, 0, Rebuild::no},
    {"Link Up", 2, linkUp, linkDown, Rebuild::no}, // targets show only once the port is online: see CheckPort
    {"Link Down", 3, linkDown, 0, Rebuild::yes},
    {"Lip Reset Occurred", 4, 0, 0, Rebuild::no},
    {"SCR Update", 5, fabricChanged, 0, Rebuild::yes},
    {"Device Update", 6, fabricChanged, 0, Rebuild::yes},
};

constexpr EventType unknownEvent{"**Unknown**", 0, 0, 0, Rebuild::no};

const EventType& TypeOf(const KVEvent& event)
{
    const std::uint32_t code = event.code;
    const auto* type = std::ranges::find(eventTypes, code, &EventType::code);
    return type != std::end(eventTypes) ? *type : unknownEvent;
}

void NotifyState(CoreDevice& device)
{
    device.alertOwed = false;
    CoreNotifyClients({device.instance, CoreNotification::Kind::stateChanged, device.state});
}

/// A batch that says something new replaces the whole event word.
bool HandleBatch(CoreDevice& device, std::span<const KVEvent> batch)
{
    bool rebuild = false;
    std::uint32_t word = 0;
    int index = 0;
    for (const KVEvent& event : batch) {
        const EventType& type = TypeOf(event);
        word = (word & ~type.clears) | type.sets;
        rebuild |= type.rebuild == Rebuild::yes;
        CoreLog(LogLevel::info, "CoreHandleAEN: Device[%d].Event[%d]: (%s)", device.instance, index++, type.name);
    }

    // The event word may have been cut by a rebuild since the last batch, which the same batch must not make news.
    if (word != 0 && word != device.history.lastBatch) {
        device.history.lastBatch = word;
        device.history.news();
    }
    if (word != 0 && word != device.state) {
        const bool down = (word & linkDown) != 0;
        device.state = word | (down ? linkDownReported : changeReported);
        CoreLog(LogLevel::debug, "CoreHandleAEN: Notification status Device[%d] = [%04x]", device.instance,
                device.state);
        NotifyState(device);
        device.state &= ~changeReported;
    }
    return rebuild;
}

bool ReadEvents(CoreDevice& device)
{
    if (!device.has(Capability::asyncEvents)) {
        CoreLog(LogLevel::debug, "CoreHandleAEN: Skipping Device [%d] (AEN Unsupported)", device.instance);
        return false;
    }

    std::array<KVEvent, 64> events{};
    std::uint32_t count = 0;
    const KVStatus status = CallLibrary(KVGetAen, device.handle, events.data(), std::uint32_t{sizeof events}, &count);
    if (status != KV_OK) {
        CoreLog(LogLevel::info, "KVGetAen: Unable to complete query on device[%d]: (0x%x) (%s)", device.instance,
                status, ErrorText(status));
        return false;
    }
    if (count == 0) {
        return false;
    }
    CoreLog(LogLevel::debug, "CoreHandleAEN: Device [%d] has (%d) events", device.instance, count);
    return HandleBatch(device, std::span(events).first(std::min<std::size_t>(count, events.size())));
}

/// Events are read only once, so what they asked for is kept until the rebuild that replaces the record.
bool HandleEvents(CoreDevice& device)
{
    device.eventsAskRebuild |= ReadEvents(device);
    return device.eventsAskRebuild;
}

void NotifyPortState(CoreDevice& device)
{
    CoreLog(LogLevel::debug, "CoreHandlePortStateChange: Device (%d) - Notification status [%04x]", device.instance,
            device.state);
    NotifyState(device);
}

/// Whether the adapter is to be scanned again: its targets were not read in the state that the port is in. Targets
/// show only while a port is online, so only two states tell. A scan that found the port in the other one read targets
/// that are not there now. One that could not tell the port's state may fail so at every scan, so an adapter asks for
/// that a few times at most until a read finds something new about it.
bool Rescan(CoreDevice& device, KVPortState state)
{
    if (state != KVPortState::online && state != KVPortState::offline) {
        return false;
    }
    AdapterHistory& history = device.history;
    if (history.lastChecked && history.lastChecked != state) {
        history.news();
    }
    history.lastChecked = state;
    if (device.scannedPortState == state) {
        return false;
    }
    // Counted are only the rescans of a scan that could not tell the port's state, and not one that is owed already
    // because the first poll may not rebuild.
    const KVPortState other = state == KVPortState::online ? KVPortState::offline : KVPortState::online;
    if (device.scannedPortState == other || device.rebuildOwed) {
        return true;
    }
    if (history.rescans == AdapterHistory::rescanLimit) {
        return false;
    }
    ++history.rescans;
    return true;
}

bool CheckPort(CoreDevice& device)
{
    KVPortProperty port{};
    if (CallLibrary(KVGetHbaDevicePortProperty, device.handle, 0U, &port) != KV_OK) {
        CoreLog(LogLevel::error, "CoreHandlePortStateChange: Cannot retrieve port status for device (%d)",
                device.instance);
        return false;
    }

    // The event word tells what clients have been told, not what the inventory holds: a rebuild keeps the bits of a
    // port that its scan may have found back, and events and requests rewrite them. The targets are those that the
    // scan found, so a port that is not in the state that the scan saw asks for a rebuild.
    const bool rescan = Rescan(device, port.portState);
    const bool reported = (device.state & linkDownReported) != 0;
    if (port.portState == KVPortState::offline) {
        device.state |= linkDown;
        NotifyPortState(device);
        device.state |= linkDownReported;
        return rescan;
    }
    if (port.portState != KVPortState::online || (device.state & linkDown) == 0) {
        return rescan;
    }
    device.state &= ~(linkDown | linkDownReported);
    if (reported) {
        NotifyPortState(device);
    }
    return true;
}

bool HandlePort(CoreDevice& device)
{
    // The first poll may not rebuild, and the next one may not be able to read the port.
    device.rebuildOwed |= CheckPort(device);
    if (device.alertOwed) {
        NotifyPortState(device);
    }
    return device.rebuildOwed;
}

bool HandleEveryDevice(bool (*handle)(CoreDevice&), const char* rebuildLine)
{
    bool rebuild = false;
    for (CoreDevice& device : CoreGetDB().devices) {
        rebuild |= handle(device);
    }
    if (rebuild) {
        CoreLog(LogLevel::info, "%s", rebuildLine);
    }
    return rebuild;
}

} // namespace

bool CoreHandleAEN()
{
    return HandleEveryDevice(HandleEvents, "CoreHandleAEN: Flagging rebuilding of CoreDB...");
}

bool CoreHandlePortStateChange()
{
    return HandleEveryDevice(HandlePort, "CoreHandlePortStateChange: Rebuilding CoreDB...");
}

bool CoreRefreshPort(CoreDevice& device)
{
    const std::uint32_t linkBits = device.state & (linkDown | linkDownReported);
    const bool read = KVGetHbaDevicePortProperty(device.handle, 0, &device.portProperty) == KV_OK;
    const KVPortState state = device.portProperty.portState;
    if (read && state == KVPortState::offline) {
        device.state = linkDown | linkDownReported;
    } else if (read && state == KVPortState::online) {
        device.state = 0;
    } else {
        // Clients are told that a port is back only once a read has found it online.
        device.state = linkBits;
    }
    // The polls tell clients of a change in the link by comparing the port with the word, which this has rewritten.
    if ((device.state & linkDown) != (linkBits & linkDown)) {
        device.alertOwed = true;
        device.rebuildOwed = true;
        device.history.news();
    }
    return read;
}

// VNKVX: the calls about an adapter itself.
#include "devlib/vnkvx.h"
#include "libraries/device_status.h"
#include "simulator/targets.h"

using namespace fabric;

namespace {

// Where this library keeps the two variables in region 1.
constexpr std::size_t subsystemVendorIdOffset = 0x40;
// KVGetNVRam writes at these offsets and KVGetVariableValue reads at them from the block the
// caller passes back, so both calls have to keep using the same constants.
constexpr std::size_t subsystemDeviceIdOffset = 0x42;

/// Serves a call that fills a whole block. An adapter has port 0 only.
KVStatus fillBlock(KVHandle handle, const char* name, std::uint32_t portNumber, Output block,
                   void (*fill)(const Port&, Output))
{
    // The size of the block comes from the caller of this helper, and each fill function must stay
    // within it. A port number other than 0 is refused before anything is written here.
    return serve(device(handle), {.call = {.name = name}, .answer = block}, [&](const Context& context) {
        if (portNumber != 0) {
            return status::invalidParameter;
        }
        // The fill functions set just a few fields each. Clearing first keeps old contents of the
        // caller's memory out of the rest, and doing it after fill would wipe the answer.
        block.clear();
        fill(*context.port, block);
        return status::ok;
    });
}

void fillChip(const Port& port, Output out)
{
    out.littleEndian(0x02, 2, port.pciDeviceId);
    out.littleEndian(0x1C, 2, port.hwType);
}

void fillDriver(const Port& port, Output out)
{
    out.littleEndian(0x24, 2, port.lunsPerTarget);
}

void fillNode(const Port& port, Output out)
{
    out.wwn(0x00, port.nodeWWN);
    // The five text fields follow each other without a gap, 32 bytes apart from 0x58 to 0xF8, so
    // none can grow without running into the next.
    out.text(0x58, 32, port.model);
    out.text(0x78, 32, port.serial);
    out.text(0x98, 32, port.driverVersion);
    out.text(0xB8, 32, port.firmwareVersion);
    out.text(0xD8, 32, port.biosVersion);

    // Collects one bit for each option ROM version that the port has. It is written after the
    // three calls below, once it is complete.
    unsigned present = 0;
    const auto optionRom = [&](unsigned flag, std::size_t offset, const auto& version) {
        // A missing version leaves both its bytes and its bit clear. With firmware and fcode but
        // no efi, the mask is 0x01 | 0x04 = 0x05.
        if (version) {
            present |= flag;
            out.bytes(offset, *version);
        }
    };
    // The three versions start 4 bytes apart, at 0x108, 0x10C and 0x110, so one longer than 4
    // bytes would reach into its neighbour.
    optionRom(0x01, 0x108, port.optionRom.firmware);
    optionRom(0x02, 0x10C, port.optionRom.efi);
    optionRom(0x04, 0x110, port.optionRom.fcode);
    out.byte(0x104, present);
}

void fillPort(const Port& port, Output out)
{
    out.wwn(0x00, port.portWWN);
    // Three bytes with the high one first, at 0x08 to 0x0A, directly before the type at 0x0B. The
    // numbers wider than a byte further down are little-endian.
    out.bigEndian(0x08, 3, port.portId);
    out.byte(0x0B, port.type);
    out.byte(0x0C, port.state);
    // Counts the same list as HBA_GetAdapterPortAttributes, so the two libraries agree on the
    // number of targets.
    out.littleEndian(0x10, 2, listedTargets(port, TargetList::discovered).size());
    out.littleEndian(0x32, 4, port.speed);
}

void fillStatistics(const Port& port, Output out)
{
    const Statistics& counts = port.statistics;
    out.littleEndian(0x10, 4, counts.lip);
    std::size_t offset = 0x18;
    // The order of this list is the layout: linkFailure goes to 0x18, lossOfSync to 0x1C, and so
    // on to crc at 0x2C. Reordering it or inserting a counter moves the ones behind.
    for (const std::uint32_t count : {counts.linkFailure, counts.lossOfSync, counts.lossOfSignal, counts.protocolError,
                                      counts.invalidWord, counts.crc}) {
        out.littleEndian(offset, 4, count);
        offset += 4;
    }
}

void fillBeacon(const Port& port, Output out)
{
    out.littleEndian(0, 4, port.beaconControl);
}

KVStatus switchEvents(KVHandle handle, const char* name, bool on)
{
    return serve(device(handle), {.call = {.name = name}}, [&](const Context& context) {
        // Switching on needs a port that supports events. Switching off is not subject to that
        // check.
        if (on && !context.port->asyncEvents) {
            return status::notAvailable;
        }
        // The switch belongs to the handle, so two handles on one adapter are switched separately,
        // although they share the port's queue of events.
        context.handle->eventsEnabled = on;
        return status::ok;
    });
}

} // namespace

KVStatus KVGetVersion(char* text, std::uint32_t size)
{
    const Output out(text, size);
    return serve({.call = {.name = "KVGetVersion"}, .answer = out}, [&](const Context& context) {
        out.text(0, size, context.fabric.libraryVersion);
        return status::ok;
    });
}

// Answers from a constant table without going through serve. The result points to a string
// literal, so the caller must not free it and it stays valid. A status added to the namespace
// needs an entry here, or it reads "Unknown error".
const char* KVGetErrorString(KVStatus status)
{
    static constexpr std::pair<std::uint32_t, const char*> texts[] = {
        {status::ok, "Success"},
        {status::checkCondition, "SCSI check condition"},
        {status::reservation, "SCSI reservation conflict"},
        {status::invalidParameter, "Invalid parameter"},
        {status::busy, "Device busy"},
        {status::noMoreAdapters, "No more adapters"},
        {status::adapterNotSupported, "Adapter not supported"},
        {status::bufferTooSmall, "Buffer too small"},
        {status::noMemory, "Out of memory"},
        {status::invalidHandle, "Invalid handle"},
        {status::adapterGone, "Adapter removed"},
        {status::noSuchTarget, "No such target"},
        {status::notAvailable, "Not available"},
    };
    const auto* found = std::ranges::find_if(texts, [&](const auto& entry) { return entry.first == status; });
    return found != std::end(texts) ? found->second : "Unknown error";
}

KVStatus KVOpenDevice(std::uint32_t instance, KVHandle* handle)
{
    return serve({.call = {.name = "KVOpenDevice", .port = instance}}, [&](const Context& context) {
        // Gives callers an end when they try instances upwards from 0: with three ports, instance
        // 3 is the first to get this status.
        if (instance >= context.fabric.ports.size()) {
            return status::noMoreAdapters;
        }
        const Port& port = context.fabric.ports[instance];
        // A separate status from the one above, since supported ports may still follow at higher
        // instances.
        if (!port.supported) {
            return status::adapterNotSupported;
        }
        *handle = context.handles.open({HandleKind::device, port.portWWN, instance});
        // A handle of 0 means that none was opened, and it is reported as a lack of memory.
        return *handle != 0 ? status::ok : status::noMemory;
    });
}

KVStatus KVCloseDevice(KVHandle handle)
{
    return serveClose(device(handle), "KVCloseDevice");
}

KVStatus KVGetHbaDeviceChipProperty(KVHandle handle, KVChipProperty* block)
{
    return fillBlock(handle, "KVGetHbaDeviceChipProperty", 0, {block, 80}, fillChip);
}

KVStatus KVGetHbaDeviceDriverProperty(KVHandle handle, KVDriverProperty* block)
{
    return fillBlock(handle, "KVGetHbaDeviceDriverProperty", 0, {block, 102}, fillDriver);
}

KVStatus KVGetHbaDeviceNodeProperty(KVHandle handle, KVNodeProperty* block)
{
    return fillBlock(handle, "KVGetHbaDeviceNodeProperty", 0, {block, 388}, fillNode);
}

KVStatus KVGetHbaDevicePortProperty(KVHandle handle, std::uint32_t port, KVPortProperty* block)
{
    return fillBlock(handle, "KVGetHbaDevicePortProperty", port, {block, 146}, fillPort);
}

KVStatus KVGetStatistics(KVHandle handle, std::uint32_t port, KVStatistics* block)
{
    return fillBlock(handle, "KVGetStatistics", port, {block, 188}, fillStatistics);
}

KVStatus KVGetBeaconControl(KVHandle handle, std::uint32_t* control)
{
    return fillBlock(handle, "KVGetBeaconControl", 0, {control, 4}, fillBeacon);
}

KVStatus KVGetNVRam(KVHandle handle, std::uint32_t port, std::uint32_t region, void* buffer, std::uint32_t size)
{
    const Output out(buffer, size);
    return serve(device(handle), {.call = {.name = "KVGetNVRam", .mode = region}, .answer = out},
                 [&](const Context& context) {
                     // Regions 1 and 2 exist, but just region 1 has contents. Region 2 succeeds
                     // and is returned cleared.
                     if (port != 0 || (region != 1 && region != 2)) {
                         return status::invalidParameter;
                     }
                     out.clear();
                     if (region == 1) {
                         out.littleEndian(subsystemVendorIdOffset, 2, context.port->subsystemVendorId);
                         out.littleEndian(subsystemDeviceIdOffset, 2, context.port->subsystemDeviceId);
                     }
                     return status::ok;
                 });
}

std::uint32_t KVGetVariableValue(KVHandle handle, const void* region1, std::uint32_t variable)
{
    // There is no status to return: a failure shows as the value 0.
    std::uint32_t value = 0;
    // The value is taken from the caller's copy of region 1, not from the adapter. For the two
    // known variables that copy must be at least 0x44 bytes long.
    serve(device(handle), {.call = {.name = "KVGetVariableValue", .mode = variable}, .answer = {&value, 4}},
          [&](const Context&) {
              // Any other variable also leaves the value at 0, so the caller cannot tell an
              // unknown variable from a stored 0 or from a failure.
              if (variable == 0x56) {
                  value = readLittleEndian<std::uint16_t>(region1, subsystemVendorIdOffset);
              } else if (variable == 0x57) {
                  value = readLittleEndian<std::uint16_t>(region1, subsystemDeviceIdOffset);
              }
              return status::ok;
          });
    return value;
}

KVStatus KVGetVpd(KVHandle handle, std::uint32_t port, void* buffer, std::uint32_t* size)
{
    // On entry *size is the room in the buffer, and on return it is the number of bytes. The room
    // has to be taken here, before serving the call changes it.
    const Output out(buffer, *size);
    return serve(device(handle), {.call = {.name = "KVGetVpd"}, .answer = out, .count = size},
                 [&](const Context& context) {
                     const auto& vpd = context.port->vpd;
                     if (port != 0 || !vpd) {
                         return status::notAvailable;
                     }
                     // Data longer than the buffer is still a success, with *size held to the
                     // room: 256 bytes of data and room for 100 report 100.
                     out.bytes(0, *vpd);
                     *size = static_cast<std::uint32_t>(std::min(out.size(), vpd->size()));
                     return status::ok;
                 });
}

KVStatus KVGetHbaSupportedFeatureList(KVHandle handle, void* list)
{
    constexpr std::size_t entrySize = 88;
    // The caller puts the number of entries it has room for in the first word. It must be read
    // before that word is overwritten with the real number.
    const std::size_t room = readLittleEndian<std::uint32_t>(list, 0);
    const Output out(list, 4 + room * entrySize);
    return serve(device(handle), {.call = {.name = "KVGetHbaSupportedFeatureList"}, .answer = out},
                 [&](const Context& context) {
                     const auto& features = context.port->features;
                     // Written before the check so that a caller with too little room learns how
                     // much it needs: it can ask with room 0, allocate, and ask again.
                     out.littleEndian(0, 4, features.size());
                     if (features.size() > room) {
                         return status::bufferTooSmall;
                     }
                     for (std::size_t i = 0; i < features.size(); ++i) {
                         // Entries start behind the 4-byte count, so entry 1 is at 4 + 88 = 92,
                         // with its code at 100 and its value at 120.
                         const Output entry = out.from(4 + i * entrySize);
                         entry.littleEndian(8, 4, features[i].code);
                         entry.littleEndian(28, 4, features[i].value);
                     }
                     return status::ok;
                 });
}

KVStatus KVEnableAen(KVHandle handle)
{
    return switchEvents(handle, "KVEnableAen", true);
}

KVStatus KVDisableAen(KVHandle handle)
{
    return switchEvents(handle, "KVDisableAen", false);
}

KVStatus KVGetAen(KVHandle handle, KVEvent* events, std::uint32_t size, std::uint32_t* count)
{
    constexpr std::size_t eventSize = 16;
    const Output out(events, size);
    return serve(device(handle), {.call = {.name = "KVGetAen"}, .answer = out, .count = count},
                 [&](const Context& context) {
                     // Events may be waiting on the port, but a handle that has not switched them
                     // on does not get them.
                     if (!context.handle->eventsEnabled) {
                         return status::notAvailable;
                     }
                     // A reference, because the erasure below has to reach the port's own queue.
                     // Events taken through one handle are gone for the others.
                     auto& queue = context.port->events;
                     *count = static_cast<std::uint32_t>(std::min(queue.size(), size / eventSize));
                     out.clear();
                     for (std::size_t i = 0; i < *count; ++i) {
                         out.littleEndian(i * eventSize, 4, queue[i]);
                     }
                     // Just the events handed over are removed. With five queued and a buffer of
                     // 40 bytes, 40 / 16 = 2 are returned and three wait for the next call.
                     queue.erase(queue.begin(), queue.begin() + *count);
                     return status::ok;
                 });
}

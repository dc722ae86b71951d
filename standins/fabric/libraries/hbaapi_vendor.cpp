// The vendor library that the SNIA Common HBA API's wrapper loads. Each port is an adapter that has port 0 only.
#include "libraries/configuration_server.h"
#include "simulator/scsi.h"
#include "simulator/targets.h"

#include <ctime> // hbaapi.h relies on it

#include <hbaapi.h>
#include <vendorhbaapi.h>

#include <cstdio>

using namespace fabric;

namespace {

// Both directions share this format: getAdapterName prints a port's index with it and openAdapter
// scans it back, so "varnel-hba-3" stands for the port at index 3.
constexpr const char* nameFormat = "varnel-hba-%u";
// getAdapterName is given no size, so it relies on the caller's buffer holding this many bytes,
// terminator included.
constexpr std::size_t nameSize = 256;

// Pairs the number with its kind and with this API's own status codes. The kind has to match the
// one openAdapter opens handles with.
PassedHandle adapter(HBA_HANDLE handle)
{
    return {{HandleKind::hbaApiAdapter, handle}, HBA_STATUS_ERROR_INVALID_HANDLE, HBA_STATUS_ERROR_UNAVAILABLE};
}

// The size comes from the type of the argument, so pass the object itself: outputOf(*attributes)
// covers the structure, while outputOf(attributes) would cover just the pointer.
template <class Field>
Output outputOf(Field& field)
{
    return {&field, sizeof field};
}

template <std::size_t size>
void setText(char (&field)[size], std::string_view text)
{
    outputOf(field).text(0, size, text);
}

/// For an adapter's port and a target's alike.
template <class AnyPort>
HBA_STATUS describePort(const AnyPort& port, HBA_PORTATTRIBUTES& attributes)
{
    // Zeroing first gives the fields not set below, such as NumberofDiscoveredPorts, a defined
    // value whatever the caller's memory held.
    attributes = {};
    outputOf(attributes.NodeWWN).wwn(0, port.nodeWWN);
    outputOf(attributes.PortWWN).wwn(0, port.portWWN);
    attributes.PortFcId = port.portId;
    attributes.PortType = HBA_PORTTYPE_NPORT;
    // Holds as it is for a target. For the adapter's own port, getAdapterPortAttributes replaces
    // it afterwards.
    attributes.PortState = HBA_PORTSTATE_ONLINE;
    return HBA_STATUS_OK;
}

// For calls that have no work of their own. Their result can still be a failure, because serve's
// status is what they return.
HBA_STATUS succeed(const Context& /*context*/)
{
    return HBA_STATUS_OK;
}

HBA_UINT32 getVersion()
{
    return 1;
}

/// A load that fails leaves nothing to free: the wrapper frees only a library that loaded.
HBA_STATUS loadLibrary()
{
    const HBA_STATUS status = serve({.call = {.name = "HBA_LoadLibrary"}}, succeed);
    if (status == HBA_STATUS_OK) {
        setHbaApiLoaded(true);
    }
    return status;
}

/// The wrapper unloads the library whatever it answers.
HBA_STATUS freeLibrary()
{
    const HBA_STATUS status = serve({.call = {.name = "HBA_FreeLibrary"}}, succeed);
    setHbaApiLoaded(false);
    return status;
}

HBA_UINT32 getNumberOfAdapters()
{
    // The entry point returns a number and no status, so serve's status is dropped. Starting at 0
    // means that a call whose lambda does not run reports no adapters.
    HBA_UINT32 count = 0;
    serve({.call = {.name = "HBA_GetNumberOfAdapters"}, .answer = outputOf(count)}, [&](const Context& context) {
        count = static_cast<HBA_UINT32>(context.fabric.ports.size());
        return HBA_STATUS_OK;
    });
    return count;
}

HBA_STATUS getAdapterName(HBA_UINT32 index, char* name)
{
    // The last byte is kept from scripts, because the wrapper needs a terminator.
    name[nameSize - 1] = '\0';
    return serve({.call = {.name = "HBA_GetAdapterName", .port = index}, .answer = {name, nameSize - 1}},
                 [&](const Context& context) {
                     std::snprintf(name, nameSize, nameFormat, index);
                     // With two ports, indexes 0 and 1 succeed and 2 is illegal. The name has been
                     // written by then in either case, so the status alone tells them apart.
                     return index < context.fabric.ports.size() ? HBA_STATUS_OK : HBA_STATUS_ERROR_ILLEGAL_INDEX;
                 });
}

HBA_HANDLE openAdapter(char* name)
{
    unsigned index = 0;
    // One converted number is required. A name that does not match gets handle 0 here, before
    // serve is called.
    if (std::sscanf(name, nameFormat, &index) != 1) {
        return 0;
    }
    HBA_HANDLE handle = 0;
    serve({.call = {.name = "HBA_OpenAdapter", .port = index}}, [&](const Context& context) {
        if (index < context.fabric.ports.size()) {
            // The handle records the port's WWN as well as its index. An index past the last port
            // leaves the handle at 0, which is the failure the caller sees, since the status below
            // is dropped.
            handle = context.handles.open({HandleKind::hbaApiAdapter, context.fabric.ports[index].portWWN, index});
        }
        return HBA_STATUS_OK;
    });
    return handle;
}

void closeAdapter(HBA_HANDLE handle)
{
    serveClose(adapter(handle), "HBA_CloseAdapter");
}

HBA_STATUS getAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* attributes)
{
    const Request request{.call = {.name = "HBA_GetAdapterAttributes"}, .answer = outputOf(*attributes)};
    return serve(adapter(handle), request, [&](const Context& context) {
        const Port& port = *context.port;
        *attributes = {};
        setText(attributes->Manufacturer, "Varnel Corporation");
        // A port may show a serial number here that differs from the one
        // KVGetHbaDeviceNodeProperty gives, which is port.serial in every case.
        setText(attributes->SerialNumber, port.hbaApiSerial.value_or(port.serial));
        setText(attributes->Model, port.model);
        outputOf(attributes->NodeWWN).wwn(0, port.nodeWWN);
        // Agrees with getAdapterPortAttributes and getDiscoveredPortAttributes, which refuse a
        // port index other than 0.
        attributes->NumberOfPorts = 1;
        return HBA_STATUS_OK;
    });
}

HBA_STATUS getAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 portIndex, HBA_PORTATTRIBUTES* attributes)
{
    const Request request{.call = {.name = "HBA_GetAdapterPortAttributes"}, .answer = outputOf(*attributes)};
    return serve(adapter(handle), request, [&](const Context& context) {
        if (portIndex != 0) {
            return HBA_STATUS_ERROR_ILLEGAL_INDEX;
        }
        const Port& port = *context.port;
        // Must come before the two assignments below, because it zeroes the structure and sets the
        // state to online.
        describePort(port, *attributes);
        // Any state other than online is reported as link down.
        attributes->PortState = port.state == Port::online ? HBA_PORTSTATE_ONLINE : HBA_PORTSTATE_LINKDOWN;
        attributes->NumberofDiscoveredPorts =
            static_cast<HBA_UINT32>(listedTargets(port, TargetList::discovered).size());
        return HBA_STATUS_OK;
    });
}

HBA_STATUS getDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 portIndex, HBA_UINT32 index,
                                       HBA_PORTATTRIBUTES* attributes)
{
    // This call names its target by position and not by WWN, so the request carries a finder where
    // getPortAttributesByWWN fills in the call's target.
    const Request request{.call = {.name = "HBA_GetDiscoveredPortAttributes"},
                          .answer = outputOf(*attributes),
                          .findTarget = byDiscoveredIndex(index)};
    return serve(adapter(handle), request, [&](const Context& context) {
        // A wrong port index and a target index without a target end in the same status.
        const Target* target = portIndex == 0 ? discoveredTarget(*context.port, index) : nullptr;
        return target != nullptr ? describePort(*target, *attributes) : HBA_STATUS_ERROR_ILLEGAL_INDEX;
    });
}

HBA_STATUS getPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN portWWN, HBA_PORTATTRIBUTES* attributes)
{
    const std::uint64_t name = readWwn(portWWN.wwn, 0);
    const Call call{.name = "HBA_GetPortAttributesByWWN", .target = name};
    return serve(adapter(handle), {.call = call, .answer = outputOf(*attributes)}, [&](const Context& context) {
        const Target* target = findTarget(*context.port, name);
        return target != nullptr ? describePort(*target, *attributes) : HBA_STATUS_ERROR_ILLEGAL_WWN;
    });
}

HBA_STATUS sendCtPassThru(HBA_HANDLE handle, void* request, HBA_UINT32 requestSize, void* response,
                          HBA_UINT32 responseSize)
{
    // The request is copied before it is served, and the lambda answers from that copy. The call
    // is const, so passing it on below copies it and leaves call.request intact.
    const Call call = describeCtRequest(copyOf(request, requestSize));
    const Output out(response, responseSize);
    return serve(adapter(handle), {.call = call, .answer = out}, [&](const Context& context) {
        if (context.port->state != Port::online) {
            return HBA_STATUS_ERROR;
        }
        answerCtRequest(context, call.request, out);
        // A reject is also a success at this level: it is found in the response, not in the
        // status.
        return HBA_STATUS_OK;
    });
}

HBA_STATUS sendScsiInquiry(HBA_HANDLE handle, HBA_WWN portWWN, HBA_UINT64 fcLun, HBA_UINT8 evpd, HBA_UINT32 pageCode,
                           void* data, HBA_UINT32 dataSize, void* sense, HBA_UINT32 senseSize)
{
    const std::uint64_t name = readWwn(portWWN.wwn, 0);
    // The first two bytes in memory are read as big-endian, so 00 05 gives LUN 5 whatever the
    // host's byte order.
    const auto number = static_cast<std::uint16_t>(readBigEndian(&fcLun, 0, 2)); // it holds the LUN's bytes as sent
    const Request request{.call = {.name = "HBA_SendScsiInquiry", .target = name, .lun = number},
                          .answer = {data, dataSize},
                          .sense = {sense, senseSize}};
    return serve(adapter(handle), request, [&](const Context& context) {
        // Just the standard inquiry is served. Vital product data pages are refused before the
        // target is looked up, so an unknown WWN does not show in that case.
        if (evpd != 0 || pageCode != 0) {
            return HBA_STATUS_ERROR_NOT_SUPPORTED;
        }
        const Target* target = findTarget(*context.port, name);
        if (target == nullptr) {
            return HBA_STATUS_ERROR_ILLEGAL_WWN;
        }
        standardInquiry(*target, number, request.answer);
        return HBA_STATUS_OK;
    });
}

} // namespace

// The whole table is assigned, so entries not named here become null, and a new handler stays
// unreachable until it is listed. The designators must keep the order in which HBA_ENTRYPOINTS
// declares its members.
HBA_STATUS HBA_RegisterLibrary(HBA_ENTRYPOINTS* functionTable)
{
    *functionTable = {
        .GetVersionHandler = getVersion,
        .LoadLibraryHandler = loadLibrary,
        .FreeLibraryHandler = freeLibrary,
        .GetNumberOfAdaptersHandler = getNumberOfAdapters,
        .GetAdapterNameHandler = getAdapterName,
        .OpenAdapterHandler = openAdapter,
        .CloseAdapterHandler = closeAdapter,
        .GetAdapterAttributesHandler = getAdapterAttributes,
        .GetAdapterPortAttributesHandler = getAdapterPortAttributes,
        .GetDiscoveredPortAttributesHandler = getDiscoveredPortAttributes,
        .GetPortAttributesByWWNHandler = getPortAttributesByWWN,
        .SendCTPassThruHandler = sendCtPassThru,
        .ScsiInquiryHandler = sendScsiInquiry,
    };
    return HBA_STATUS_OK;
}

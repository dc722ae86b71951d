/*
 * Publishes one FC port instance for each device of the inventory, all while the provider is being
 * constructed. For each device the VPD is read once and serves both the serial number in the key
 * and the VPDData property; the device's names then go into the key, and only after that is its
 * port state refreshed. The library's numeric codes for type and speed become CIM values through
 * tables indexed by code. A failed VPD read or refresh leaves blank or unknown values, and the
 * port is still published.
 */
#include "fchba/classes.h"

#include "core/events.h"
#include "core/inventory_view.h"
#include "fchba/vpd.h"

#include <array>
#include <iterator>

namespace Pegasus {
namespace {

// Signalling rates in baud.
constexpr Uint64 speed1Gb = 1'062'500'000;
constexpr Uint64 speed2Gb = 2'125'000'000;
constexpr Uint64 speed4Gb = 4'250'000'000;

// By the device library's codes.
constexpr Uint16 portTypes[] = {0, 10, 11, 12, 13, 15, 16, 1, 14, 17};
// The index is the library's code, so the order is fixed: code 4 gives 4'250'000'000. Code 3 is
// auto-negotiation and has no rate of its own, so 0 stands in its place.
constexpr Uint64 speeds[] = {0, speed1Gb, speed2Gb, 0, speed4Gb};
constexpr std::uint32_t speedCodeAuto = 3;

/// All unknown unless the port's properties could be read.
struct PortCondition {
    Uint16 operationalStatus = 0;
    Uint16 portType = 0;
    Uint64 speed = 0;
    const char* speedDescription = "See Speed";
};

Uint16 operationalStatusOf(KVPortState state)
{
    constexpr Uint16 other = 1;
    constexpr Uint16 ok = 2;
    constexpr Uint16 error = 6;
    switch (state) {
    case KVPortState::online:
        writeProviderLog("Port state ok...\n");
        return ok;
    case KVPortState::offline:
        writeProviderLog("Port state - Loopdown...\n");
        return error;
    case KVPortState::suspended:
        writeProviderLog("Port state - Suspended...\n");
        return other;
    }
    // Reached by any value that no case names, since the switch has no default.
    writeProviderLog("Port state - other ...\n");
    return other;
}

PortCondition refreshCondition(CoreDevice& device)
{
    PortCondition condition;
    // The port's properties are read only after this succeeds; otherwise the defaults stand, and
    // status, type and speed are all 0.
    if (!CoreRefreshPort(device)) {
        writeProviderLog(
            "Varnel_FC_FCPort::Failed to get DevicePortProperty, setting PortStatus & PortType to Unknown...\n");
        return condition;
    }
    const KVPortProperty& port = device.portProperty;
    condition.operationalStatus = operationalStatusOf(port.portState);

    writeProviderLog("Coming before PortType...\n");
    // A code past the end of the table becomes 0 instead of reading beyond it: with ten entries,
    // code 9 gives 17 and code 10 gives 0.
    condition.portType = port.portType < std::size(portTypes) ? portTypes[port.portType] : 0;

    writeProviderLog("Coming before PortSpeed...\n");
    condition.speed = port.portSpeed < std::size(speeds) ? speeds[port.portSpeed] : 0;
    // The speed is already 0 here, because the table holds 0 for this code; the description tells
    // it apart from an unknown speed.
    if (port.portSpeed == speedCodeAuto) {
        condition.speedDescription = "Auto Netogiate";
    }
    return condition;
}

void traceLibraryVersion()
{
    std::array<char, 128> version{};
    KVGetVersion(version.data(), sizeof version);
    writeProviderLog("KVXAPI version: ", deviceText(FieldText(version)), "\n");
}

} // namespace

Varnel_FC_FCPort::Varnel_FC_FCPort(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {.className = className, .matchKey = "DeviceID", .matchDefault = "NotSet"})
{
    writeProviderLog("Varnel_FC_FCPort::Inside buildInstancesAndReferences\n");
    const LocalHost host;
    // Not const, because the refresh writes to the device. The view is a temporary that lives
    // until the loop ends.
    for (CoreDevice& device : InventoryView()) {
        createHBAFCPorts(host, device);
    }
    writeProviderLog("Varnel_FC_FCPort::Returning from buildInstancesAndReferences\n");
}

void Varnel_FC_FCPort::createHBAFCPorts(const LocalHost& host, CoreDevice& device)
{
    traceLibraryVersion();
    writeProviderLog("Varnel_FC_FCPort:createHBAFCPorts:About to get VPD Data...\n");
    const std::optional<VpdTexts> vpd = GetHBAVPDData(device, "Varnel_FC_FCPort:createHBAFCPorts");
    const std::string optionRomVersions = FormatOptionROMVersions(device);
    writeProviderLog("Varnel_FC_FCPort:createHBAFCPorts: Option ROM versions retrieved.\n");

    // The names are taken before the refresh overwrites them. The ID is never cut: however long the serial number,
    // the ports of a card must keep keys of their own, and the associations read the port's name at its end.
    const String serial = deviceText(GetAdapterSerialNumber(device, vpd));
    const String portName = identifierText(device.portWWN());
    const String deviceId = serial + "_" + identifierText(device.nodeWWN()) + "_" + portName;
    const PortCondition condition = refreshCondition(device);
    // Decided by the chip and not by the refresh, so it is known even when the current speed is 0:
    // a 2422 gives 4'250'000'000, a 2322 gives 2'125'000'000.
    const Uint64 maxSpeed = GetZCP4GbType(device) > 0 ? speed4Gb : speed2Gb;

    writeProviderLog("Coming before instance creation...\n");
    addHosted(host, {
                        keyProperty("DeviceID", deviceId),
                        {"OperationalStatus", arrayOf({condition.operationalStatus})},
                        {"PortType", condition.portType},
                        {"Speed", condition.speed},
                        {"MaxSpeed", maxSpeed},
                        {"PermanentAddress", portName},
                        {"LinkTechnology", Uint16{4}}, // FC
                        {"ElementName", deviceId},
                        {"ActiveFC4Types", arrayOf<Uint16>({0})},
                        {"UsageRestriction", Uint16{0}},
                        {"SupportedMaximumTransmissionUnit", Uint64{0}},
                        {"VPDData", deviceText(vpd ? vpd->joined() : "")},
                        {"OptionROMVersions", deviceText(optionRomVersions)},
                        {"SpeedDescription", condition.speedDescription},
                    });
    writeProviderLog("Added CreationClassName as property...\n");
    writeProviderLog("Added DeviceID as property...\n");
    writeProviderLog("Returning from createHBAFCPorts\n");
}

} // namespace Pegasus

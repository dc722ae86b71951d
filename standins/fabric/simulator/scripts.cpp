/*
 * Picks the script that acts on a call. takeScript goes through the scripts in order, and matches
 * lets one through when its name covers the call's and its filters agree. The counters are kept in
 * the scripts themselves, so serve.cpp calls takeScript with the state's mutex held. The table of
 * names serves callNames and isCallName; takeScript does not consult it.
 */
#include "simulator/scripts.h"

#include <algorithm>

namespace fabric {
namespace {

constexpr std::string_view names[] = {
    "KVGetVersion",
    "KVOpenDevice",
    "KVCloseDevice",
    "KVGetHbaDeviceChipProperty",
    "KVGetHbaDeviceDriverProperty",
    "KVGetHbaDeviceNodeProperty",
    "KVGetHbaDevicePortProperty",
    "KVGetStatistics",
    "KVGetBeaconControl",
    "KVGetNVRam",
    "KVGetVariableValue",
    "KVGetVpd",
    "KVGetHbaSupportedFeatureList",
    "KVGetDiscTargetProperty",
    "KVGetPortDatabase",
    "KVSendScsiPassThruFC/TestUnitReady",
    "KVSendScsiPassThruFC/DeviceIdentification",
    "KVSendScsiInquiryCmdFC",
    "KVSendScsiReportLunsCmdFC",
    "KVSendScsiReadCapacityCmdFC",
    "KVEnableAen",
    "KVDisableAen",
    "KVGetAen",

    "IKVFoGetFoCapability",
    "IKVFoGetTargetData",
    "IKVFoGetLunData",
    "IKVFoGetPaths",
    "IKVFoGetSysParams",
    "IKVFoSetSysParams",

    "HBA_LoadLibrary",
    "HBA_FreeLibrary",
    "HBA_GetNumberOfAdapters",
    "HBA_GetAdapterName",
    "HBA_OpenAdapter",
    "HBA_CloseAdapter",
    "HBA_GetAdapterAttributes",
    "HBA_GetAdapterPortAttributes",
    "HBA_GetDiscoveredPortAttributes",
    "HBA_GetPortAttributesByWWN",
    "HBA_SendScsiInquiry",
    "HBA_SendCTPassThru/ElementList",
    "HBA_SendCTPassThru/ElementType",
    "HBA_SendCTPassThru/DomainId",
    "HBA_SendCTPassThru/ManagementAddresses",
    "HBA_SendCTPassThru/PortList",
    "HBA_SendCTPassThru/PhysicalPortNumber",
    "HBA_SendCTPassThru/AttachedPorts",
    "HBA_SendCTPassThru/PortState",

    "vsw_IPConnect",
    "vsw_swSwitchGetBeacon",
    "vsw_Disconnect",
};

bool matches(const Script& script, const Call& call)
{
    // A filter that is not set allows any call. A script that names a target passes over a call
    // whose target is not known.
    const auto allows = [](const auto& wanted, const auto& actual) { return !wanted || wanted == actual; };
    return covers(script.call, call.name) && allows(script.port, call.port) && allows(script.target, call.target) &&
           allows(script.lun, call.lun) && allows(script.mode, call.mode);
}

} // namespace

std::span<const std::string_view> callNames()
{
    return names;
}

bool covers(std::string_view name, std::string_view callName)
{
    // "HBA_SendCTPassThru" covers "HBA_SendCTPassThru/PortList", but not the other way round.
    // Without a slash, find gives npos and substr keeps the whole name.
    return name == callName || name == callName.substr(0, callName.find('/'));
}

bool isCallName(std::string_view name)
{
    return std::ranges::any_of(names, [&](std::string_view callName) { return covers(name, callName); });
}

const Script* takeScript(std::vector<Script>& scripts, const Call& call)
{
    for (Script& script : scripts) {
        // Unset times never equals 0, so such a script does not run out.
        if (script.times == 0U || !matches(script, call)) {
            continue;
        }
        // A skipped call still goes on to later scripts. With skip 2 and times 1, the first two
        // matching calls pass, the third is acted on and the fourth passes.
        if (script.skip > 0) {
            --script.skip;
            continue;
        }
        if (script.times) {
            --*script.times;
        }
        return &script;
    }
    return nullptr;
}

} // namespace fabric

#include "core/discovery.h"

#include "core/core_log.h"
#include "core/coredb.h"
#include "core/failover.h"
#include "core/library_call.h"
#include "core/target_discovery.h"
#include "devlib/vnfo.h"

#include <algorithm>
#include <new>

namespace {

/// The failover library takes an instance number as one byte. The limit also ends the scan of a device library that
/// never admits to having no more adapters.
constexpr std::uint32_t instanceLimit = 256;

struct FailoverLevel {
    std::uint32_t answer;
    std::uint32_t capability;
    const char* name;
};

constexpr FailoverLevel failoverLevels[] = {
    {FO_CAPABILITY_NONE, 0, "**No**"},
    {FO_CAPABILITY_TARGET, Capability::targetFailover, "Target-Level"},
    {FO_CAPABILITY_LUN, Capability::lunFailover, "Lun-Level"},
};

bool Succeeded(const char* call, KVStatus status)
{
    if (status != KV_OK) {
        CoreLog(LogLevel::info, "%s failed (0x%x) (%s)", call, status, ErrorText(status));
    }
    return status == KV_OK;
}

void ReadFailoverCapability(CoreDevice& device)
{
    const char* name = "**Unknown**";
    std::uint32_t answer = 0;
    if (Succeeded("IKVFoGetFoCapability", CallLibrary(IKVFoGetFoCapability, device.handle, &answer))) {
        const auto* level = std::ranges::find(failoverLevels, answer, &FailoverLevel::answer);
        if (level != std::end(failoverLevels)) {
            device.capabilityFlags |= level->capability;
            name = level->name;
        }
    }
    CoreLog(LogLevel::info, "HBA has %s failover capabilities...", name);
}

void ReadProperties(CoreDevice& device)
{
    const KVHandle handle = device.handle;
    Succeeded("KVGetHbaDeviceChipProperty", CallLibrary(KVGetHbaDeviceChipProperty, handle, &device.chipProperty));
    Succeeded("KVGetHbaDeviceDriverProperty",
              CallLibrary(KVGetHbaDeviceDriverProperty, handle, &device.driverProperty));
    Succeeded("KVGetHbaDeviceNodeProperty", CallLibrary(KVGetHbaDeviceNodeProperty, handle, &device.nodeProperty));
    if (Succeeded("KVGetHbaDevicePortProperty",
                  CallLibrary(KVGetHbaDevicePortProperty, handle, 0U, &device.portProperty))) {
        device.scannedPortState = device.portProperty.portState;
    }

    // Only the 23xx models are sure to have a beacon.
    const KVStatus beaconStatus = CallLibrary(KVGetBeaconControl, handle, &device.beaconControl);
    if (Contains(FieldText(device.nodeProperty.modelName), "23")) {
        Succeeded("KVGetBeaconControl", beaconStatus);
    }

    Succeeded("KVGetStatistics", CallLibrary(KVGetStatistics, handle, 0U, &device.statistics));
    constexpr std::uint32_t regionSize = sizeof device.nvramRegion1;
    Succeeded("KVGetNVRam", CallLibrary(KVGetNVRam, handle, 0U, 2U, device.nvramRegion2.data(), regionSize));
    Succeeded("KVGetNVRam", CallLibrary(KVGetNVRam, handle, 0U, 1U, device.nvramRegion1.data(), regionSize));
}

/// A port that changes while its targets are read may show some of them or none, whatever its state is at either end.
void ConfirmPortState(CoreDevice& device)
{
    if (!device.scannedPortState) {
        return;
    }
    KVPortProperty now{};
    if (!Succeeded("KVGetHbaDevicePortProperty", CallLibrary(KVGetHbaDevicePortProperty, device.handle, 0U, &now)) ||
        now.portState != device.scannedPortState) {
        device.scannedPortState.reset();
    }
}

void ReadTargets(CoreDevice& device)
{
    RetrieveTargetSummaryForDevice(device);
    RetrievePortSummaryForDevice(device);
    if (CoreBindsByPortId(device)) {
        RetrieveTargetPersistForDevice(device);
    }
    RetrieveLunDataForTargets(device);
    RetrieveTargetDataForTargets(device);
    if (device.has(Capability::lunFailover)) {
        RetrievePathDataForTargets(device);
    }
    ConfirmPortState(device);
}

/// Takes over the handle, whatever happens.
void CoreAddDevice(KVHandle handle, std::uint32_t instance)
{
    // The record stays in a list of its own until it is complete.
    std::list<CoreDevice> pending;
    try {
        pending.emplace_back(handle, instance);
    } catch (const std::bad_alloc&) {
        CoreCloseDevice(handle, instance);
        return;
    }

    CoreDevice& device = pending.front();
    ReadFailoverCapability(device);
    ReadProperties(device);
    ReadTargets(device);
    // Two records whose ports could not be read may well be two adapters, and a rebuild tells them by their instances.
    if (device.identity().named() && CoreFindDeviceByIdentity(device.identity()) != nullptr) {
        CoreLog(LogLevel::warning, "Duplicate device found: Instance = (%d)", instance);
        return;
    }

    auto& devices = CoreGetDB().devices;
    devices.splice(devices.end(), pending);
    if (Succeeded("KVEnableAen", CallLibrary(KVEnableAen, handle))) {
        device.capabilityFlags |= Capability::asyncEvents;
    }
}

} // namespace

void CoreScanDevices(ScanPosition& position)
{
    for (; position && *position < instanceLimit; ++*position) {
        const std::uint32_t instance = *position;
        KVHandle handle = 0;
        const KVStatus status = CallLibrary(KVOpenDevice, instance, &handle);
        if (status == KV_OK) {
            CoreLog(LogLevel::info, "Found Varnel HBA - instance (%d)", instance);
            CoreAddDevice(handle, instance);
        } else if (status == KV_ADAPTER_NOT_SUPPORTED) {
            CoreLog(LogLevel::info,
                    "Found *UNSUPPORTED* Varnel HBA - instance (%d) -- Please check the README file for supported "
                    "adapters and driver versions.",
                    instance);
        } else if (status == KV_NO_MORE_ADAPTERS) {
            break;
        } else {
            CoreLog(LogLevel::error, "KVOpenDevice(%d, xx) failed (0x%x) (%s)", instance, status, ErrorText(status));
            return;
        }
    }
    position.reset();
}

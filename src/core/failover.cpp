#include "core/failover.h"

#include "core/core_log.h"
#include "core/library_call.h"
#include "core/memory.h"
#include "core/notification.h"
#include "core/target_discovery.h"
#include "devlib/vnfo.h"

namespace {

FoHbaData DescribeAdapter(const CoreDevice& device)
{
    return {device.nodeWWN(), device.portWWN(), device.nodeProperty.modelName};
}

bool HasPathsByPortWWN(const CoreTarget& target)
{
    return (target.targetFlags & CoreTarget::pathsByPortWWN) != 0;
}

/// Where a logical unit's current path leads.
struct CurrentPath {
    bool toThisTarget;
    bool fromThisAdapter;
};

/// Calls visit(target, lun, path) for each logical unit of the adapter's ready SCSI targets.
template <class Visit>
void ForEachCurrentPath(CoreDevice& device, const char* failurePrefix, Visit visit)
{
    for (CoreTarget& target : device.targets) {
        if (target.kind != CoreTarget::Kind::scsi || !target.ready) {
            continue;
        }
        const bool byPort = HasPathsByPortWWN(target);
        const FoTargetId id{static_cast<std::uint8_t>(device.instance),
                            byPort ? FoTargetId::byPortWWN : FoTargetId::byNodeWWN,
                            byPort ? target.portWWN : target.nodeWWN};
        FoPathList list{};
        if (const KVStatus status = CallLibrary(IKVFoGetPaths, device.handle, &id, &list, 0U); status != KV_OK) {
            CoreLog(LogLevel::info, "%sUnable to query target (%s) for path information (0x%x) (%s)", failurePrefix,
                    Dashed(target.nodeWWN).c_str(), status, ErrorText(status));
            continue;
        }
        for (CoreLun& lun : target.luns) {
            const FoPath& path = list.paths[list.currentPath[lun.lunNumber]];
            visit(target, lun, CurrentPath{path.portWWN == target.portWWN, path.owner == list.owner});
        }
    }
}

void TrackPath(const CoreDevice& device, const CoreTarget& target, CoreLun& lun, CurrentPath path)
{
    if (!path.toThisTarget || !path.fromThisAdapter) {
        // A list that was asked for by port name speaks of that port alone.
        if (!HasPathsByPortWWN(target) || path.toThisTarget) {
            lun.pathReported = false;
        }
    } else if (!lun.pathReported) {
        const std::string text =
            FormatText("%s,%s,%d,1", Dashed(target.nodeWWN).c_str(), Dashed(target.portWWN).c_str(), lun.lunNumber);
        CoreLog(LogLevel::debug, "CoreHandleLunPathChange: Updating path %s to clients...", text.c_str());
        CoreNotifyClients({device.instance, CoreNotification::Kind::pathMoved, 0, text.c_str()});
        lun.pathReported = true;
    }
}

void MergeLunData(CoreDevice& device, const FoLunData& entry, int index)
{
    if (entry.portWWN == Wwn{}) {
        CoreLog(LogLevel::debug, "RetrieveLunDataForTargets:: Invalid LUN data entry (Entry %d: %s)", index,
                Dashed(entry.portWWN).c_str());
    } else if (CoreTarget* target = CoreFindTargetByNames(device, entry.nodeWWN, entry.portWWN)) {
        for (CoreLun& lun : target->luns) {
            lun.failoverLunByte = entry.lunBytes[lun.lunNumber];
        }
    } else {
        CoreLog(LogLevel::info, "Unable to find target (%s) for lun data", Dashed(entry.portWWN).c_str());
    }
}

} // namespace

void RetrieveLunDataForTargets(CoreDevice& device)
{
    CoreLog(LogLevel::debug, "RetrieveLunDataForTargets: Enter");
    CoreLog(LogLevel::debug, "RetrieveLunDataForTargets:: Copying Device WWN to foHbaData (%s %s)",
            Dashed(device.nodeWWN()).c_str(), Dashed(device.portWWN()).c_str());
    const FoHbaData foHbaData = DescribeAdapter(device);
    const CoreBuffer buffer = CoreCalloc(sizeof(FoLunDataList));
    if (!buffer) {
        return;
    }

    auto& list = buffer.as<FoLunDataList>();
    const KVStatus status = CallLibrary(IKVFoGetLunData, device.handle, device.instance, &foHbaData, &list, 0U);
    if (status != KV_OK) {
        CoreLog(LogLevel::warning, "RetrieveLunDataForTargets: Unable to get lun data (0x%x) (%s)", status,
                ErrorText(status));
        return;
    }
    CoreLog(LogLevel::debug, "RetrieveLunDataForTargets:: Total Entry Count from FoLunDataList (%d)", list.count);
    int index = 0;
    for (const FoLunData& entry : list.used()) {
        CoreLog(LogLevel::debug, "RetrieveLunDataForTargets:: Iter %d of %d", index, list.count);
        MergeLunData(device, entry, index++);
    }
}

void RetrieveTargetDataForTargets(CoreDevice& device)
{
    const FoHbaData foHbaData = DescribeAdapter(device);
    FoTargetDataList list{};
    const KVStatus status =
        CallLibrary(IKVFoGetTargetData, device.handle, device.instance, &foHbaData, &list, FO_TARGETS_KNOWN);
    if (status != KV_OK) {
        CoreLog(LogLevel::warning, "RetrieveTargetDataForTargets: Unable to get target data (0x%x) (%s)", status,
                ErrorText(status));
        return;
    }
    for (const FoTargetData& entry : list.used()) {
        if (CoreTarget* target = CoreFindTarget(device, entry.port())) {
            target->targetFlags = entry.targetFlags;
        } else {
            CoreLog(LogLevel::info, "Unable to find target (%s) for target data", Dashed(entry.portWWN).c_str());
        }
    }
}

void RetrievePathDataForTargets(CoreDevice& device)
{
    ForEachCurrentPath(device, "IKVFoGetPaths: ", [](const CoreTarget&, CoreLun& lun, CurrentPath path) {
        lun.pathReported = path.toThisTarget && path.fromThisAdapter;
    });
}

void CoreHandleLunPathChange()
{
    for (CoreDevice& device : CoreGetDB().devices) {
        if (device.has(Capability::lunFailover)) {
            ForEachCurrentPath(device, "", [&device](const CoreTarget& target, CoreLun& lun, CurrentPath path) {
                TrackPath(device, target, lun, path);
            });
        }
    }
}

void CoreRestoreFailoverSysParam()
{
    const auto& devices = CoreGetDB().devices;
    if (devices.empty() || !devices.front().has(Capability::targetFailover | Capability::lunFailover)) {
        return;
    }
    const KVHandle handle = devices.front().handle;

    FoSysParams parameters{};
    if (const KVStatus status = CallLibrary(IKVFoGetSysParams, handle, &parameters, 0U); status != KV_OK) {
        CoreLog(LogLevel::info, "IKVFoGetSysParams: Unable to query system paramters (0x%x) (%s)", status,
                ErrorText(status));
        return;
    }
    if (parameters.flags == 0) {
        return;
    }
    parameters.flags = 0;
    if (const KVStatus status = CallLibrary(IKVFoSetSysParams, handle, &parameters, 0U); status != KV_OK) {
        CoreLog(LogLevel::error, "IKVFoSetSysParams: Unable to update system paramters (0x%x) (%s)", status,
                ErrorText(status));
    }
}

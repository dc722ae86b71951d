#include "core/polling.h"

#include "core/adapter_models.h"
#include "core/core_log.h"
#include "core/discovery.h"
#include "core/events.h"
#include "core/fabric_scan.h"
#include "core/failover.h"
#include "core/notification.h"
#include "core/preferences.h"
#include "core/scsi_commands.h"
#include "core/survive.h"
#include "core/target_discovery.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

/// Beacons are serviced on every tick that comes more than this many seconds after the last poll.
constexpr std::int64_t beaconDelay = 5;

void Scan()
{
    CoreScanDevices();
    RebuildFabricDeviceListIfEnabled();
}

TargetsFound TargetsOf(const CoreDevice& device)
{
    TargetsFound found;
    for (const CoreTarget& target : device.targets) {
        found.emplace_back(target.portWWN, target.luns.size());
    }
    return found;
}

std::vector<DeviceSnapshot> CoreSnapshotDevices()
{
    std::vector<DeviceSnapshot> snapshot;
    for (const CoreDevice& device : CoreGetDB().devices) {
        snapshot.push_back({device.identity(), device.instance, device.state, device.rescans, TargetsOf(device)});
    }
    return snapshot;
}

/// The new record of the same adapter. One whose port could not be read, in either scan, can only be told by its
/// instance number, which stays the adapter's while no adapter before it comes or goes.
CoreDevice* FindSuccessor(const DeviceSnapshot& old)
{
    if (old.identity.named()) {
        if (CoreDevice* same = CoreFindDeviceByIdentity(old.identity); same != nullptr) {
            return same;
        }
    }
    for (CoreDevice& device : CoreGetDB().devices) {
        if (device.instance == old.instance && (!old.identity.named() || !device.identity().named())) {
            return &device;
        }
    }
    return nullptr;
}

/// False if the adapter is not there.
bool Restore(const DeviceSnapshot& old)
{
    CoreDevice* device = FindSuccessor(old);
    if (device == nullptr) {
        CoreLog(LogLevel::debug, "DeviceStatePersist: Cannot find HBA - instance (%d) to maintain", old.instance);
        return false;
    }
    CoreLog(LogLevel::debug, "DeviceStatePersist: Copying state HBA[%d].state = %x", device->instance, device->state);
    device->state = old.state & (DeviceState::linkDown | DeviceState::linkDownReported);
    device->rescans = old.rescans;
    // The port may have changed and come back between two checks, which only the targets show.
    if (TargetsOf(*device) != old.targets) {
        device->rescans.restart();
    }
    return true;
}

/// A target has no lamp to switch: its beacon is the activity light that a few commands make flicker.
void FlashBeacon(const CoreDevice& device, const CoreTarget& target)
{
    const ScsiUnit unit(device, target, target.lunInProgress);
    ScsiInquiry ignored;
    for (int flash = 0; flash < 3; ++flash) {
        if (unit.inquiry(ignored).status != KV_OK) {
            CoreLog(LogLevel::error, "CoreHandleTargetBeacon: Error retrieving SCSI inquiry data");
            return;
        }
    }
}

void CoreHandleTargetBeacon()
{
    const CoreLock lock;
    for (CoreDevice& device : CoreGetDB().devices) {
        for (CoreTarget& target : device.targets) {
            if (!CoreReadTargetBeacon(device, target)) {
                CoreLog(LogLevel::error, "CoreHandleTargetBeacon: Unable to read persist target beacon");
            }
            if (target.beaconState == 1) {
                FlashBeacon(device, target);
            }
        }
    }
}

void Poll(bool firstPoll, RebuildRetries& retries)
{
    const CoreLock lock;
    const bool eventsAsk = CoreHandleAEN();
    const bool portsAsk = CoreHandlePortStateChange();
    CoreHandleLunPathChange();
    CoreRestoreFailoverSysParam();

    // What the first poll finds, the scan that has just ended may have seen already. A handler that still asks at
    // the next poll, because the change came after its adapter was scanned, gets its rebuild then.
    if ((!firstPoll && (eventsAsk || portsAsk)) || retries.due()) {
        CoreLog(LogLevel::info, "CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change");
        DeviceStatePersist(retries);
    }
}

/// False only if it ran to its end and found no adapter.
bool FirstScan()
{
    const CoreLock lock;
    const bool finished = Survive(Scan);
    return !finished || !CoreGetDB().devices.empty();
}

void OSSPreCorePollingLoop(bool foundAdapters, void (*firstScanDone)())
{
    CoreLog(LogLevel::debug, "Inside OSSPreCorePollingLoop\n");
    if (!foundAdapters) {
        // This ends a server that runs in a console. A service has none, and goes on with an empty inventory.
        CoreLog(LogLevel::error, "**NO** compatible HBAs found during scan - Terminating...");
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    CoreLog(LogLevel::debug, "About to release semaphore...");
    firstScanDone();
}

} // namespace

bool RebuildRetries::due() const
{
    return std::ranges::any_of(m_lost, [](const DeviceSnapshot& adapter) { return adapter.missedRebuilds <= limit; });
}

void RebuildRetries::count(std::vector<DeviceSnapshot> missed)
{
    for (DeviceSnapshot& adapter : missed) {
        adapter.missedRebuilds = std::min(adapter.missedRebuilds + 1, limit + 1);
    }
    // A card whose port could not be read is known by its instance alone, which a card put in later may take.
    std::erase_if(missed, [](const DeviceSnapshot& adapter) {
        return adapter.missedRebuilds > limit && !adapter.identity.named();
    });
    m_lost = std::move(missed);
}

void DeviceStatePersist(RebuildRetries& retries)
{
    // A step that runs out of memory must not keep those after it from running.
    std::vector<DeviceSnapshot> snapshot;
    Survive([&snapshot, &retries] {
        snapshot = CoreSnapshotDevices();
        std::ranges::copy(retries.lost(), std::back_inserter(snapshot));
    });
    CoreFreeDB();
    Survive(Scan);
    if (!OSSIsRunning()) {
        return;
    }

    Survive(CoreAnnotateDevices);
    std::vector<DeviceSnapshot> lost;
    for (const DeviceSnapshot& old : snapshot) {
        if (!Restore(old)) {
            Survive([&lost, &old] { lost.push_back(old); });
        }
    }
    retries.count(std::move(lost));
    const auto& devices = CoreGetDB().devices;
    CoreNotifyClients({devices.empty() ? 0 : devices.front().instance, CoreNotification::Kind::rebuilt});
}

void CorePollingLoop(void (*firstScanDone)())
{
    CoreLog(LogLevel::debug, "CorePollingLoop() starting...");
    OSSPreCorePollingLoop(FirstScan(), firstScanDone);

    Stopwatch clock;
    std::optional<std::int64_t> lastPoll;
    RebuildRetries retries;
    while (OSSIsRunning()) {
        const std::int64_t now = clock.seconds();
        const bool firstPoll = !lastPoll;
        if (firstPoll || now - *lastPoll > beaconDelay) {
            Survive(CoreHandleTargetBeacon);
        }
        if (firstPoll || now - *lastPoll > CoreGetPollingInterval()) {
            lastPoll = now;
            Survive([firstPoll, &retries] { Poll(firstPoll, retries); });
        }
        OSSSleep(1);
    }
    CoreLog(LogLevel::debug, "CorePollingLoop() ending...");
}

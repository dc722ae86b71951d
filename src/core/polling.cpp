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

/// Sorted: a target that one list of the library could not give comes from another, after the others.
TargetsFound TargetsOf(const CoreDevice& device)
{
    TargetsFound found;
    for (const CoreTarget& target : device.targets) {
        std::vector<std::uint16_t>& luns = found.emplace_back(target.portWWN, std::vector<std::uint16_t>{}).second;
        for (const CoreLun& lun : target.luns) {
            luns.push_back(lun.lunNumber);
        }
    }
    std::ranges::sort(found);
    return found;
}

std::vector<DeviceSnapshot> CoreSnapshotDevices()
{
    std::vector<DeviceSnapshot> snapshot;
    for (const CoreDevice& device : CoreGetDB().devices) {
        snapshot.push_back(
            {device.nodeWWN(), device.portWWN(), device.instance, device.state, device.history, TargetsOf(device)});
    }
    return snapshot;
}

bool BothRead(const Wwn& one, const Wwn& other)
{
    return one != Wwn{} && other != Wwn{};
}

/// The port of the old record by the world-wide name that a port keeps for life, while its port ID changes when its
/// cable moves.
bool SamePortName(const DeviceSnapshot& old, const CoreDevice& device)
{
    return BothRead(old.portWWN, device.portWWN()) && old.portWWN == device.portWWN();
}

/// Failing that name in either record, the instance tells, unless the node names that were read differ.
bool SameInstance(const DeviceSnapshot& old, const CoreDevice& device)
{
    return !BothRead(old.portWWN, device.portWWN()) && old.instance == device.instance &&
           !(BothRead(old.nodeWWN, device.nodeWWN()) && old.nodeWWN != device.nodeWWN());
}

void Restore(const DeviceSnapshot& old, CoreDevice& device)
{
    CoreLog(LogLevel::debug, "DeviceStatePersist: Copying state HBA[%d].state = %x", device.instance, device.state);
    device.state = old.state & (DeviceState::linkDown | DeviceState::linkDownReported);
    device.history = old.history;
    // The port may have changed and come back between two checks, which only the targets show.
    if (TargetsOf(device) != old.targets) {
        device.history.news();
    }
}

/// A rebuild scans every instance from the first; a scan that goes on where one stopped scans those after.
enum class ScanKind { rebuild, resumed };

/// Hands to each record of the inventory from `first` on, which the last scan made, what the old record of the same
/// port had: each old record to one new record at most, by name before instance, the inventory's own before those
/// kept. What a rebuild has not reached yet is kept, and so is what a resumed scan has not found.
void HandOn(std::size_t first, std::vector<DeviceSnapshot> old, Scans& scans, ScanKind kind)
{
    auto& devices = CoreGetDB().devices;
    std::vector<CoreDevice*> made;
    for (auto device = std::next(devices.begin(), static_cast<std::ptrdiff_t>(first)); device != devices.end();
         ++device) {
        made.push_back(&*device);
    }
    std::vector<CoreDevice*> successors(old.size(), nullptr);
    for (const auto same : {SamePortName, SameInstance}) {
        for (std::size_t index = 0; index < old.size(); ++index) {
            if (successors[index] != nullptr) {
                continue;
            }
            const auto found =
                std::ranges::find_if(made, [&](const CoreDevice* device) { return same(old[index], *device); });
            if (found != made.end()) {
                successors[index] = *found;
                made.erase(found);
            }
        }
    }

    scans.kept.clear();
    for (std::size_t index = 0; index < old.size(); ++index) {
        if (successors[index] != nullptr) {
            Restore(old[index], *successors[index]);
            continue;
        }
        const bool reached = !scans.position || old[index].instance < *scans.position;
        if (kind == ScanKind::resumed) {
            old[index].passed = reached;
            scans.kept.push_back(std::move(old[index]));
        } else if (!old[index].passed) {
            CoreLog(LogLevel::debug, "DeviceStatePersist: Cannot find HBA - instance (%d) to maintain",
                    old[index].instance);
            if (!reached) {
                scans.kept.push_back(std::move(old[index]));
            }
        }
    }
}

void Scan(Scans& scans, bool fabricPass)
{
    Survive([&scans, fabricPass] {
        CoreScanDevices(scans.position);
        if (fabricPass) {
            RebuildFabricDeviceListIfEnabled();
        }
    });
}

/// The records from `first` on are new: they get the start's annotations and what `old` had.
void Complete(std::size_t first, std::vector<DeviceSnapshot> old, Scans& scans, ScanKind kind)
{
    Survive(CoreAnnotateDevices);
    Survive([&] { HandOn(first, std::move(old), scans, kind); });
}

void NotifyRebuilt()
{
    const auto& devices = CoreGetDB().devices;
    CoreNotifyClients({devices.empty() ? 0 : devices.front().instance, CoreNotification::Kind::rebuilt});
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

/// Goes on with a scan that stopped short, and notifies of the adapters that it finds.
void CoreResumeScan(Scans& scans)
{
    const ScanPosition stoppedAt = scans.position;
    const std::size_t before = CoreGetDB().devices.size();
    Scan(scans, false);
    const bool found = CoreGetDB().devices.size() != before;
    if (!OSSIsRunning() || (!found && scans.position == stoppedAt)) {
        return;
    }
    if (found) {
        CoreLog(LogLevel::info, "CorePollingLoop:  Found HBAs from instance (%d) on - Notifying clients of change",
                *stoppedAt);
    }
    Complete(before, std::move(scans.kept), scans, ScanKind::resumed);
    if (found) {
        NotifyRebuilt();
    }
}

void Poll(bool firstPoll, Scans& scans)
{
    const CoreLock lock;
    const bool eventsAsk = CoreHandleAEN();
    const bool portsAsk = CoreHandlePortStateChange();
    CoreHandleLunPathChange();
    CoreRestoreFailoverSysParam();

    // What the first poll finds, the scan that has just ended may have seen already. A handler that still asks at
    // the next poll, because the change came after its adapter was scanned, gets its rebuild then.
    const bool asked = !firstPoll && (eventsAsk || portsAsk);
    if (!asked && scans.position) {
        CoreResumeScan(scans);
    }
    // A card removed moves each card after it to the instance before, where only a rebuild looks.
    if (asked || std::ranges::any_of(scans.kept, &DeviceSnapshot::passed)) {
        CoreLog(LogLevel::info, "CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change");
        DeviceStatePersist(scans);
    }
}

/// False only if it passed the last adapter without finding one: an adapter that failed to open is there.
bool FirstScan(Scans& scans)
{
    const CoreLock lock;
    scans.position = 0;
    Scan(scans, true);
    return scans.position || !CoreGetDB().devices.empty();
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

void DeviceStatePersist(Scans& scans)
{
    // A step that runs out of memory must not keep those after it from running.
    std::vector<DeviceSnapshot> old;
    Survive([&old, &scans] {
        old = CoreSnapshotDevices();
        std::ranges::move(scans.kept, std::back_inserter(old));
    });
    CoreFreeDB();
    scans.position = 0;
    Scan(scans, true);
    if (OSSIsRunning()) {
        Complete(0, std::move(old), scans, ScanKind::rebuild);
        NotifyRebuilt();
    }
}

void CorePollingLoop(void (*firstScanDone)())
{
    CoreLog(LogLevel::debug, "CorePollingLoop() starting...");

    Scans scans;
    OSSPreCorePollingLoop(FirstScan(scans), firstScanDone);

    Stopwatch clock;
    std::optional<std::int64_t> lastPoll;
    while (OSSIsRunning()) {
        const std::int64_t now = clock.seconds();
        const bool firstPoll = !lastPoll;
        if (firstPoll || now - *lastPoll > beaconDelay) {
            Survive(CoreHandleTargetBeacon);
        }
        if (firstPoll || now - *lastPoll > CoreGetPollingInterval()) {
            lastPoll = now;
            Survive([firstPoll, &scans] { Poll(firstPoll, scans); });
        }
        OSSSleep(1);
    }
    CoreLog(LogLevel::debug, "CorePollingLoop() ending...");
}

#include "core/coredb.h"

#include "core/core_log.h"
#include "core/library_call.h"
#include "core/undestroyed.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

template <class Records, class Predicate>
auto* FindRecord(Records& records, Predicate matches)
{
    const auto found = std::ranges::find_if(records, matches);
    return found != records.end() ? &*found : nullptr;
}

template <class Record, class Predicate>
Addition AppendUnless(std::vector<Record>& records, Record& record, Predicate isDuplicate)
{
    if (std::ranges::any_of(records, isDuplicate)) {
        return Addition::duplicate;
    }
    try {
        records.push_back(std::move(record));
        return Addition::added;
    } catch (const std::bad_alloc&) {
        return Addition::noMemory;
    }
}

} // namespace

CoreDevice::~CoreDevice()
{
    if (has(Capability::asyncEvents)) {
        if (const KVStatus status = KVDisableAen(handle); status != KV_OK) {
            CoreLog(LogLevel::error, "KVDisableAen: Failed on device[%d]: (0x%x) (%s)", instance, status,
                    ErrorText(status));
        }
    }
    CoreCloseDevice(handle, instance);
}

void CoreCloseDevice(KVHandle handle, std::uint32_t instance)
{
    if (const KVStatus status = KVCloseDevice(handle); status != KV_OK) {
        CoreLog(LogLevel::error, "KVCloseDevice: Unable to close device[%d]: (0x%x) (%s)", instance, status,
                ErrorText(status));
    }
}

CoreDB& CoreGetDB()
{
    static Undestroyed<CoreDB> db;
    return db.value;
}

void CoreFreeDB()
{
    for (auto& devices = CoreGetDB().devices; !devices.empty();) {
        devices.pop_front();
    }
}

Addition CoreAddTarget(CoreDevice& device, CoreTarget target)
{
    return AppendUnless(device.targets, target, [&target](const KVRemotePort& present) { return present == target; });
}

Addition CoreAddLun(CoreTarget& target, CoreLun lun)
{
    return AppendUnless(target.luns, lun,
                        [&lun](const CoreLun& present) { return present.lunNumber == lun.lunNumber; });
}

CoreDevice* CoreFindDeviceByIdentity(const DeviceIdentity& identity)
{
    return FindRecord(CoreGetDB().devices, [&](const CoreDevice& device) { return device.identity() == identity; });
}

const CoreDevice* CoreFindDeviceByPortWWN(const Wwn& portWWN)
{
    const CoreDevice* found =
        FindRecord(CoreGetDB().devices, [&](const CoreDevice& device) { return device.portWWN() == portWWN; });
    if (found != nullptr) {
        const std::string name = HexText(portWWN, HexStyle::plain);
        CoreLog(LogLevel::debug, "Found HBA WWPN 0x%s\n", name.c_str());
        CoreLog(LogLevel::debug, "Matching HBA WWPN 0x%s\n", name.c_str());
    }
    return found;
}

CoreTarget* CoreFindTargetByNames(CoreDevice& device, const Wwn& nodeWWN, const Wwn& portWWN)
{
    return FindRecord(device.targets,
                      [&](const CoreTarget& target) { return target.nodeWWN == nodeWWN && target.portWWN == portWWN; });
}

const CoreTarget* CoreFindTargetAnywhere(const Wwn* nodeWWN, const Wwn& portWWN)
{
    for (const CoreDevice& device : CoreGetDB().devices) {
        for (const CoreTarget& target : device.targets) {
            if (target.portWWN == portWWN && (nodeWWN == nullptr || target.nodeWWN == *nodeWWN)) {
                return &target;
            }
        }
    }
    return nullptr;
}

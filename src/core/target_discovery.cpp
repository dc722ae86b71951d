#include "core/target_discovery.h"

#include "core/core_log.h"
#include "core/lun_discovery.h"
#include "core/memory.h"
#include "core/preferences.h"
#include "core/readiness.h"
#include "core/scsi_commands.h"
#include "devlib/vnfo.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

/// Reads the feature list into a buffer for `count` entries, and leaves the buffer empty if there is no memory.
KVStatus QueryFeatures(const CoreDevice& device, std::uint32_t count, CoreBuffer& list)
{
    list = CoreCallocList<KVFeatureListHeader, KVFeature>(count);
    if (!list) {
        CoreLog(LogLevel::error, "GetFeatures: Unable to allocate memory for KVGetHbaSupportedFeatureList call.\n");
        return KV_OK;
    }
    list.as<KVFeatureListHeader>().count = count;
    return CallLibrary(KVGetHbaSupportedFeatureList, device.handle, list.data());
}

/// The adapter's feature list; empty, after a log line, when it cannot be had.
CoreBuffer GetFeatures(const CoreDevice& device)
{
    CoreBuffer list;
    KVStatus status = QueryFeatures(device, 1, list);
    const char* attempt = "";
    if (status == KV_BUFFER_TOO_SMALL) {
        status = QueryFeatures(device, list.as<KVFeatureListHeader>().count, list);
        attempt = "Second call to ";
    }
    if (status != KV_OK) {
        CoreLog(LogLevel::error, "GetFeatures: %sKVGetHbaSupportedFeatureList failed with error:  %d.\n", attempt,
                status);
        return {};
    }
    return list;
}

/// What a remote node's name gives away. Drivers up to version 8 list other adapters among the targets.
enum class Node { target, null, adapter, portSummaryAdapter };

Node Recognise(const CoreDevice& device, const Wwn& node)
{
    const auto has = [&node](std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        return std::equal(bytes.begin(), bytes.end(), node.begin() + offset);
    };
    if (node[0] == 0 && node[4] == 0) {
        return Node::null;
    }
    if (device.nodeProperty.driverVersion[0] == '9') {
        return Node::target;
    }
    if (has(3, {0xE0, 0x8B}) || has(0, {0x50, 0x05, 0x08, 0xB2})) {
        return Node::adapter;
    }
    return has(0, {0x20, 0x00, 0x00, 0x00, 0xC9}) ? Node::portSummaryAdapter : Node::target;
}

void LogSkippedAdapter(const Wwn& node)
{
    CoreLog(LogLevel::debug, "Skipping port-summary recognized HBA [Node=(%s)]", Dashed(node).c_str());
}

CoreTarget CoreNewTarget(const KVRemotePort& port, std::uint8_t targetFlags)
{
    CoreTarget target{port};
    target.targetFlags = targetFlags;
    for (const auto field : {ScsiInquiry::vendorOffset, ScsiInquiry::productOffset, ScsiInquiry::revisionOffset}) {
        std::ranges::copy(std::string_view("N/A"), target.inquiry.bytes.begin() + field);
    }
    return target;
}

/// One storage array must never be asked for the device-identification page.
void CoreCheckWwulnSupport(CoreTarget& target)
{
    target.askForWwuln =
        !(target.inquiry.vendor().starts_with("HOLM") && target.inquiry.product().starts_with("KR310"));
}

/// Identifies the target and its logical units. False if it is not ready.
bool Examine(const CoreDevice& device, CoreTarget& target)
{
    target.ready = CheckTargetReady(device, target);
    if (target.ready) {
        if (ScsiInquiry inquiry; ScsiUnit(device, target, 0).inquiry(inquiry).status == KV_OK) {
            target.inquiry = inquiry;
        }
        CoreCheckWwulnSupport(target);
        RetrieveLunsForTarget(device, target);
    }
    return target.ready;
}

void AddNumberedTarget(CoreDevice& device, CoreTarget target, std::uint32_t number)
{
    if (CoreAddTarget(device, std::move(target)) == Addition::duplicate) {
        CoreLog(LogLevel::debug, "*Not* adding duplicate target (%d)", number);
    }
}

void AddDiscoveredTarget(CoreDevice& device, const KVRemotePort& port, std::uint32_t index)
{
    const std::string name = Dashed(port.portWWN);
    CoreTarget target = CoreNewTarget(port, 0);
    if (!Examine(device, target)) {
        CoreLog(LogLevel::info, "Unable to query target (%s) for inquiry/lun data", name.c_str());
    } else if (!CoreReadTargetBeacon(device, target)) {
        CoreLog(LogLevel::error, "RetrieveTargetSummaryForDevice: Unable to read persist target beacon");
    }
    CoreLog(LogLevel::info, "Adding Target (%d) [Port=(%s)]", index, name.c_str());
    AddNumberedTarget(device, std::move(target), index);
}

struct PortDatabaseMode {
    std::uint32_t mode;
    const char* name;
    CoreTarget::Kind kind;
};

constexpr PortDatabaseMode portDatabaseModes[] = {
    {KV_PORTS_KNOWN, "Known/Visible/Hidden", CoreTarget::Kind::scsi},
    {KV_PORTS_FABRIC, "Fabric", CoreTarget::Kind::fabricOrLoop},
    {KV_PORTS_LOOP, "Loop", CoreTarget::Kind::fabricOrLoop},
};

/// Empty, after a log line, when there are no entries to use.
CoreBuffer QueryPortDatabase(const CoreDevice& device, const PortDatabaseMode& mode)
{
    CoreLog(LogLevel::debug, "Querying **%s** port-summary devices (Mode = 0x%x)", mode.name, mode.mode);
    struct {
        KVPortDatabaseHeader header;
        KVPortDatabaseEntry entry;
    } probe{};
    KVStatus status = CallLibrary(KVGetPortDatabase, device.handle, mode.mode, &probe, std::uint32_t{sizeof probe});
    if (status != KV_OK && status != KV_BUFFER_TOO_SMALL) {
        CoreLog(LogLevel::warning, "KVGetPortDatabase: Returned non-standard error while querying count (0x%x) (%s)",
                status, ErrorText(status));
        return {};
    }
    if (probe.header.available == 0) {
        CoreLog(LogLevel::debug, "Query of **%s** port-summary yields none - skipping...", mode.name);
        return {};
    }

    // One to spare, for a port that logs in between the two queries.
    CoreBuffer database =
        CoreCallocList<KVPortDatabaseHeader, KVPortDatabaseEntry>(std::uint64_t{probe.header.available} + 1);
    if (!database) {
        CoreLog(LogLevel::error, "Unable to allocate memory for port database information");
        return {};
    }
    status = CallLibrary(KVGetPortDatabase, device.handle, mode.mode, database.data(), database.size());
    if (status == KV_OK) {
        return database;
    }
    if (status == KV_BUFFER_TOO_SMALL) {
        const auto& header = database.as<KVPortDatabaseHeader>();
        CoreLog(LogLevel::debug, "KVGetPortDatabase: Count yields (%d) ret (%d) : query yields (%d) ret (%d)",
                probe.header.available, probe.header.returned, header.available, header.returned);
    } else {
        CoreLog(LogLevel::info, "KVGetPortDatabase: Failed while querying information (0x%x) (%s)", status,
                ErrorText(status));
    }
    return {};
}

void AddPortDatabaseTarget(CoreDevice& device, const KVPortDatabaseEntry& entry, CoreTarget::Kind kind)
{
    const bool scsi = kind == CoreTarget::Kind::scsi;
    const std::string name = Dashed(entry.port.portWWN);
    CoreTarget target = CoreNewTarget(entry.port, scsi ? entry.targetFlags : CoreTarget::unconfigured);
    target.kind = kind;
    if (!CoreReadTargetBeacon(device, target)) {
        CoreLog(LogLevel::warning, "RetrievePortSummaryForDevice: Unable to read persist target beacon, may not exist");
    }

    if (!scsi) {
        target.ready = true;
        CoreLog(LogLevel::debug, "Port-summary target (%s) - UNCONFIGURED", name.c_str());
    } else if (!Examine(device, target)) {
        CoreLog(LogLevel::info, "Unable to query port (%s) for inquiry/lun data", name.c_str());
    }

    CoreLog(LogLevel::info, "Adding port-summary recognized target [Port=(%s)]", name.c_str());
    const Addition addition = CoreAddTarget(device, std::move(target));
    if (addition == Addition::duplicate) {
        CoreLog(LogLevel::debug, "*Not* adding duplicate target - shouldn't occur");
    } else if (addition == Addition::noMemory) {
        CoreLog(LogLevel::error, "Unable to allocate memory for new target");
    }
}

void MergePortDatabaseEntry(CoreDevice& device, const KVPortDatabaseEntry& entry, CoreTarget::Kind kind)
{
    if (CoreBindsByPortId(device) && entry.port.portId == PortId{}) {
        return;
    }
    if (CoreTarget* known = CoreFindTarget(device, entry.port)) {
        if (kind == CoreTarget::Kind::scsi) {
            known->targetFlags = entry.targetFlags;
        }
        return;
    }

    const Node node = Recognise(device, entry.port.nodeWWN);
    if (node == Node::target) {
        AddPortDatabaseTarget(device, entry, kind);
    } else if (node == Node::null) {
        CoreLog(LogLevel::debug, "Skipping null port-summary recognized target [Node=(%s)]",
                Dashed(entry.port.nodeWWN).c_str());
    } else {
        LogSkippedAdapter(entry.port.nodeWWN);
    }
}

} // namespace

bool CoreBindsByPortId(const CoreDevice& device)
{
    if (const CoreBuffer list = GetFeatures(device)) {
        const std::uint32_t count = list.as<KVFeatureListHeader>().count;
        for (const KVFeature& feature : list.entries<KVFeatureListHeader, KVFeature>(count)) {
            if (feature.code == KV_FEATURE_TARGET_BINDING) {
                return feature.value == 0;
            }
        }
    }
    return false;
}

CoreTarget* CoreFindTarget(CoreDevice& device, const KVRemotePort& port)
{
    if (!CoreBindsByPortId(device)) {
        return CoreFindTargetByNames(device, port.nodeWWN, port.portWWN);
    }
    const auto found = std::ranges::find(device.targets, port.portId, &CoreTarget::portId);
    return found != device.targets.end() ? &*found : nullptr;
}

bool CoreReadTargetBeacon(const CoreDevice& device, CoreTarget& target)
{
    const auto setting = PrefGetIntProperty(PrefMakeTargetBeaconKey(device.instance, target.portWWN));
    target.beaconState = setting.value_or(target.beaconState);
    return setting.has_value();
}

void RetrieveTargetSummaryForDevice(CoreDevice& device)
{
    for (std::uint32_t index = 0; index < device.portProperty.discoveredTargetCount; ++index) {
        KVDiscoveredTarget block{};
        const KVStatus status = CallLibrary(KVGetDiscTargetProperty, device.handle, 0U, index, 0U, &block);
        if (status != KV_OK) {
            CoreLog(LogLevel::info, "Unable to query target (%d) - (0x%x) (%s)", index, status, ErrorText(status));
            continue;
        }
        const Wwn& node = block.port.nodeWWN;
        switch (Recognise(device, node)) {
        case Node::target:
            AddDiscoveredTarget(device, block.port, index);
            break;
        case Node::null:
            CoreLog(LogLevel::debug, "Skipping null Target (%d) [Node=(%s)]", index, Dashed(node).c_str());
            break;
        case Node::adapter:
            CoreLog(LogLevel::debug, "Skipping Target as HBA (%d) [Node=(%s)]", index, Dashed(node).c_str());
            break;
        case Node::portSummaryAdapter:
            LogSkippedAdapter(node);
            break;
        }
    }
}

void RetrievePortSummaryForDevice(CoreDevice& device)
{
    for (const PortDatabaseMode& mode : portDatabaseModes) {
        if (const CoreBuffer database = QueryPortDatabase(device, mode)) {
            const std::uint32_t count = database.as<KVPortDatabaseHeader>().returned;
            for (const auto& entry : database.entries<KVPortDatabaseHeader, KVPortDatabaseEntry>(count)) {
                MergePortDatabaseEntry(device, entry, mode.kind);
            }
        }
    }
}

void RetrieveTargetPersistForDevice(CoreDevice& device)
{
    const FoHbaData adapter{device.nodeWWN(), device.portWWN()};
    FoTargetDataList list{};
    if (CallLibrary(IKVFoGetTargetData, device.handle, device.instance, &adapter, &list, FO_TARGETS_PERSISTENT) !=
        KV_OK) {
        return;
    }

    for (const FoTargetData& entry : list.used()) {
        if (entry.nodeWWN == Wwn{} || entry.portWWN == Wwn{} || CoreFindTarget(device, entry.port()) != nullptr) {
            continue;
        }
        CoreTarget target = CoreNewTarget(entry.port(), entry.targetFlags);
        if (!CoreReadTargetBeacon(device, target)) {
            CoreLog(LogLevel::error, "RetrieveTargetPersistForDevice: Unable to read persist target beacon");
        }
        CoreLog(LogLevel::info, "Adding Target (%d) [Node=(%s)]", entry.targetNumber, Dashed(entry.nodeWWN).c_str());
        CoreLog(LogLevel::info, "Adding Target (%d) [Port=(%s)]", entry.targetNumber, Dashed(entry.portWWN).c_str());
        CoreLog(LogLevel::info, "Adding Target (%d) [Port ID=(%s)]", entry.targetNumber, Dashed(entry.portId).c_str());
        AddNumberedTarget(device, std::move(target), entry.targetNumber);
    }
}

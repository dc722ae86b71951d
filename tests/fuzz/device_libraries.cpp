// The device-management library and the failover library.
#include "answers.h"

#include "devlib/vnfo.h"
#include "devlib/vnkvx.h"

#include <win32_control.h>

#include <algorithm>
#include <cstring>

using namespace std::literals;
using fuzz::answers;
using fuzz::bigEndian;

namespace {

KVStatus statusFor(KVHandle handle)
{
    answers().adapters.check(handle);
    return answers().status();
}

template <class Block>
KVStatus answerBlock(KVHandle handle, Block* block, const Block& healthy)
{
    *block = healthy;
    answers().spoil(*block);
    return statusFor(handle);
}

/// Writes the first of the entries that a list claims to have.
template <class Entry, class Make>
void fillEntries(std::span<Entry> room, std::uint32_t claimed, Make make)
{
    for (Entry& entry : room.first(std::min<std::size_t>({room.size(), claimed, 3}))) {
        entry = make();
    }
}

template <class Entry, class Make>
KVStatus answerList(KVHandle handle, FoList<Entry>* list, Make make)
{
    list->count = static_cast<std::uint16_t>(answers().count());
    fillEntries<Entry>(list->entries, list->count, make);
    return statusFor(handle);
}

KVStatus answerScsi(KVHandle handle, void* data, std::uint32_t dataSize, void* sense, std::uint32_t senseSize,
                    std::string_view healthy)
{
    answers().fill(data, dataSize, healthy);
    KVStatus status = statusFor(handle);
    if (status == KV_OK && answers().oneIn(10)) {
        status = KV_SCSI_CHECK_CONDITION;
    }
    if (status == KV_SCSI_CHECK_CONDITION) {
        std::string start(13, '\0');
        start[2] = answers().oneOf<char>({6, 2, 5, 0});
        start[12] = answers().oneOf<char>({0, 0x04, 0x20, 0x24, 0x25, 0x3A});
        answers().fill(sense, senseSize, start);
    }
    if (status != KV_OK && status != fuzz::unheardOf) {
        // A retry's pause may follow, with the inventory locked. The clock must not stand still there.
        win32::skipPauses(1s);
    }
    return status;
}

std::uint8_t targetFlags()
{
    return answers().oneOf<std::uint8_t>({0, 0x10, 0x40, 0xFF});
}

/// In region 1 of the configuration, where KVGetVariableValue finds them.
struct SubsystemIds {
    std::uint16_t device;
    std::uint16_t vendor;
};

} // namespace

KVStatus KVGetVersion(char* text, std::uint32_t size)
{
    answers().fill(text, size, "1.2.3");
    return answers().status();
}

const char* KVGetErrorString(KVStatus status)
{
    return status % 2 == 0 ? "%s%n went wrong" : nullptr;
}

KVStatus KVOpenDevice(std::uint32_t instance, KVHandle* handle)
{
    const bool exists = instance == 0 || (instance < 4 && answers().oneIn(2));
    const KVStatus status = exists ? answers().status() : KV_NO_MORE_ADAPTERS;
    if (status == KV_OK) {
        *handle = answers().adapters.open();
    }
    return status;
}

KVStatus KVCloseDevice(KVHandle handle)
{
    answers().adapters.close(handle);
    return answers().status();
}

KVStatus KVGetHbaDeviceChipProperty(KVHandle handle, KVChipProperty* block)
{
    return answerBlock(handle, block, {.pciDeviceId = answers().oneOf<std::uint16_t>({0x2432, 0x2312})});
}

KVStatus KVGetHbaDeviceDriverProperty(KVHandle handle, KVDriverProperty* block)
{
    const KVStatus status = answerBlock(handle, block, {.LunsPerTarget = 8});
    block->LunsPerTarget %= 32; // more would only take longer
    return status;
}

KVStatus KVGetHbaDeviceNodeProperty(KVHandle handle, KVNodeProperty* block)
{
    return answerBlock(handle, block,
                       {.nodeWWN = {0x20, 0, 0, 0xAA, 0xBB, 0, 0, answers().oneOf<std::uint8_t>({1, 2})},
                        .modelName = {"VK2310"},
                        .serialNumber = {"ABC12345"},
                        .driverVersion = {answers().oneOf({'9', '8'})},
                        .firmwareVersion = {"4.00.23"},
                        .biosVersion = {" 1.24"},
                        .optionRomFlags = answers().oneOf<std::uint8_t>({7, 0})});
}

KVStatus KVGetHbaDevicePortProperty(KVHandle handle, std::uint32_t, KVPortProperty* block)
{
    using enum KVPortState;
    const KVStatus status =
        answerBlock(handle, block,
                    {.portWWN = {0x21, 0, 0, 0xAA, 0xBB, 0, 0, answers().oneOf<std::uint8_t>({1, 2, 3})},
                     .portType = answers().oneOf<std::uint8_t>({1, 2, 3, 4, 5, 6, 7, 0}),
                     .portState = answers().oneOf({online, online, offline, suspended}),
                     .discoveredTargetCount = answers().oneOf<std::uint16_t>({1, 0, 2}),
                     .portSpeed = answers().oneOf({4U, 1U, 2U, 8U, 0U})});
    block->discoveredTargetCount %= 8; // more would only take longer
    return status;
}

KVStatus KVGetStatistics(KVHandle handle, std::uint32_t, KVStatistics* block)
{
    return answerBlock(handle, block, {});
}

KVStatus KVGetBeaconControl(KVHandle handle, std::uint32_t* control)
{
    return answerBlock(handle, control, answers().oneOf({KV_BEACON_OFF, KV_BEACON_ON}));
}

KVStatus KVGetNVRam(KVHandle handle, std::uint32_t, std::uint32_t, void* buffer, std::uint32_t size)
{
    const auto ids = answers().oneOf<SubsystemIds>(
        {{0x0138, 0x1FF0}, {0x0207, 0x1FF0}, {0x1051, 0x1734}, {0x027D, 0x1014}, {0x0119, 0x1FF0}});
    answers().fill(buffer, size, {reinterpret_cast<const char*>(&ids), sizeof ids});
    return statusFor(handle);
}

// The start calls this while the first poll may be drawing on the input, so it draws nothing itself.
std::uint32_t KVGetVariableValue(KVHandle handle, const void* region1, std::uint32_t variable)
{
    answers().adapters.check(handle);
    SubsystemIds ids{};
    std::memcpy(&ids, region1, sizeof ids);
    return variable == KV_VARIABLE_SUBSYSTEM_DEVICE_ID ? ids.device : ids.vendor;
}

KVStatus KVGetVpd(KVHandle handle, std::uint32_t, void* buffer, std::uint32_t* size)
{
    std::string image = "\x82\x06\x00VK2462\x90\x40\x00SN\x04"
                        "A123"s;
    while (answers().oneIn(2)) {
        const std::string value = answers().bytes(24);
        image += answers().oneOf({"SN", "PN", "V0", "MN", "V1", "V3", "V4", "V5", "YA", "ZZ"});
        image += static_cast<char>(value.size()) + value;
    }
    answers().fill(buffer, *size, image + '\x78');
    answers().spoil(*size);
    return statusFor(handle);
}

KVStatus KVGetHbaSupportedFeatureList(KVHandle handle, void* list)
{
    auto* header = static_cast<KVFeatureListHeader*>(list);
    const std::span room(reinterpret_cast<KVFeature*>(header + 1), header->count);
    header->count = answers().count();
    fillEntries(room, header->count, [] {
        return KVFeature{.code = answers().oneOf({KV_FEATURE_TARGET_BINDING, 1U}), .value = answers().oneOf({1U, 0U})};
    });
    const KVStatus status = statusFor(handle);
    return status == KV_OK && header->count > room.size() && answers().oneIn(2) ? KV_BUFFER_TOO_SMALL : status;
}

KVStatus KVGetDiscTargetProperty(KVHandle handle, std::uint32_t, std::uint32_t, std::uint32_t,
                                 KVDiscoveredTarget* block)
{
    *block = {answers().remotePort()};
    return statusFor(handle);
}

KVStatus KVGetPortDatabase(KVHandle handle, std::uint32_t, void* buffer, std::uint32_t size)
{
    auto* header = static_cast<KVPortDatabaseHeader*>(buffer);
    const std::span room(reinterpret_cast<KVPortDatabaseEntry*>(header + 1),
                         (size - sizeof *header) / sizeof(KVPortDatabaseEntry));
    *header = {answers().count(), answers().count()};
    fillEntries(room, header->returned, [] { return KVPortDatabaseEntry{answers().remotePort(), targetFlags()}; });
    return statusFor(handle);
}

KVStatus KVSendScsiPassThruFC(KVHandle handle, const KVScsiAddress*, const void*, std::uint32_t, const void*,
                              std::uint32_t, void* data, std::uint32_t dataSize, void* sense, std::uint32_t senseSize)
{
    // Only the device-identification page has any data.
    const std::string page = "\x00\x83\x00\x14\x01\x03\x00"s + answers().oneOf<char>({16, 8, 0, 33, -1}) + "UNIT-" +
                             answers().oneOf({'1', '2', '3'});
    return answerScsi(handle, data, dataSize, sense, senseSize, page);
}

KVStatus KVSendScsiInquiryCmdFC(KVHandle handle, const KVScsiAddress*, void* data, std::uint32_t dataSize, void* sense,
                                std::uint32_t senseSize)
{
    const char deviceType = answers().oneOf<char>({0, 0, 0, 1, 0x1F, 0x7F});
    const char* names = answers().oneIn(16) ? "HOLM    KR310" : "ACME    Array           1.0 ";
    return answerScsi(handle, data, dataSize, sense, senseSize, deviceType + std::string(7, '\0') + names);
}

KVStatus KVSendScsiReportLunsCmdFC(KVHandle handle, const KVScsiAddress*, void* data, std::uint32_t dataSize,
                                   void* sense, std::uint32_t senseSize)
{
    std::string list = bigEndian(answers().count() * 8) + bigEndian(0);
    for (const std::uint32_t lun : {0, 1, 255}) {
        list += bigEndian(lun << 16) + bigEndian(0);
    }
    return answerScsi(handle, data, dataSize, sense, senseSize, list);
}

KVStatus KVSendScsiReadCapacityCmdFC(KVHandle handle, const KVScsiAddress*, void* data, std::uint32_t dataSize,
                                     void* sense, std::uint32_t senseSize)
{
    const std::uint32_t lastLba = answers().oneOf({2097151U, 0U, UINT32_MAX});
    const std::uint32_t blockLength = answers().oneOf({512U, 0U, 65536U, UINT32_MAX});
    return answerScsi(handle, data, dataSize, sense, senseSize, bigEndian(lastLba) + bigEndian(blockLength));
}

KVStatus KVEnableAen(KVHandle handle)
{
    const KVStatus status = statusFor(handle);
    if (status == KV_OK) {
        answers().adaptersWithEvents.insert(handle);
    }
    return status;
}

KVStatus KVDisableAen(KVHandle handle)
{
    answers().adaptersWithEvents.erase(handle);
    return statusFor(handle);
}

KVStatus KVGetAen(KVHandle handle, KVEvent* events, std::uint32_t size, std::uint32_t* count)
{
    *count = answers().count();
    fillEntries(std::span(events, size / sizeof(KVEvent)), *count, [] {
        return KVEvent{answers().oneOf({1U, 2U, 3U, 4U, 5U, 6U, UINT32_MAX})};
    });
    return statusFor(handle);
}

KVStatus IKVFoGetFoCapability(KVHandle handle, std::uint32_t* capability)
{
    return answerBlock(handle, capability,
                       answers().oneOf({FO_CAPABILITY_LUN, FO_CAPABILITY_TARGET, FO_CAPABILITY_NONE}));
}

KVStatus IKVFoGetTargetData(KVHandle handle, std::uint32_t, const FoHbaData*, FoTargetDataList* answer, std::uint32_t)
{
    return answerList(handle, answer, [] {
        const KVRemotePort port = answers().remotePort();
        return FoTargetData{
            .targetFlags = targetFlags(), .portId = port.portId, .nodeWWN = port.nodeWWN, .portWWN = port.portWWN};
    });
}

KVStatus IKVFoGetLunData(KVHandle handle, std::uint32_t, const FoHbaData*, FoLunDataList* answer, std::uint32_t)
{
    return answerList(handle, answer, [] {
        const KVRemotePort port = answers().remotePort();
        FoLunData entry{port.nodeWWN, port.portWWN};
        answers().spoil(entry.lunBytes);
        return entry;
    });
}

KVStatus IKVFoGetPaths(KVHandle handle, const FoTargetId*, FoPathList* answer, std::uint32_t)
{
    return answerBlock(
        handle, answer,
        {.owner = answers().oneOf<std::uint8_t>({0, 1}), .paths = {FoPath{.portWWN = answers().remotePort().portWWN}}});
}

KVStatus IKVFoGetSysParams(KVHandle handle, FoSysParams* parameters, std::uint32_t)
{
    return answerBlock(handle, parameters, {.flags = answers().oneOf({0U, 1U})});
}

KVStatus IKVFoSetSysParams(KVHandle handle, const FoSysParams*, std::uint32_t)
{
    return statusFor(handle);
}

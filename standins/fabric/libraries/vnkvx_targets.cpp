// VNKVX: the calls about what lies behind an adapter.
#include "devlib/vnkvx.h"
#include "libraries/device_status.h"
#include "simulator/scsi.h"
#include "simulator/targets.h"

using namespace fabric;

namespace {

// Fills bytes 0x00 to 0x12, which is exactly the 19-byte block of KVGetDiscTargetProperty. An
// additional field here would not fit there; writePortDatabase adds the flags at 0x13 itself.
void writeRemotePort(const Target& target, Output out)
{
    out.wwn(0x00, target.nodeWWN);
    out.wwn(0x08, target.portWWN);
    out.bigEndian(0x10, 3, target.portId);
}

// An unknown mode gives no list, which KVGetPortDatabase turns into an invalid parameter, as
// opposed to a known list that is empty and succeeds.
std::optional<TargetList> listOfMode(std::uint32_t mode)
{
    switch (mode) {
    case 0x07:
        return TargetList::known;
    case 0x08:
        return TargetList::fabric;
    case 0x10:
        return TargetList::loop;
    default:
        return std::nullopt;
    }
}

KVStatus writePortDatabase(const std::vector<const Target*>& targets, Output out)
{
    constexpr std::size_t entrySize = 290;
    const Output entries = out.from(8);
    // Only whole entries are returned. A buffer of 1000 bytes leaves 992 behind the header, and
    // 992 / 290 gives 3 entries. The division must use the size without the header.
    const std::size_t returned = std::min(targets.size(), entries.size() / entrySize);
    out.clear();
    // The header holds both the number of targets and the number returned. With five targets and
    // room for three it says 5 and 3, so the caller can work out the size it needs.
    out.littleEndian(0, 4, targets.size());
    out.littleEndian(4, 4, returned);
    for (std::size_t i = 0; i < returned; ++i) {
        const Output entry = entries.from(i * entrySize);
        writeRemotePort(*targets[i], entry);
        entry.byte(0x13, targets[i]->flags);
    }
    // Too small a buffer is reported although the entries that fit are valid.
    return returned == targets.size() ? status::ok : status::bufferTooSmall;
}

KVStatus sendScsi(KVHandle handle, const void* address, Call call, ScsiCommand command, Output data, Output sense)
{
    constexpr std::uint16_t byPortWWN = 2;
    // The address is packed: the kind of name in bytes 0 and 1, the WWN in bytes 2 to 9, the LUN
    // in bytes 10 and 11, low byte first.
    const std::uint64_t name = readWwn(address, 2);
    const auto number = readLittleEndian<std::uint16_t>(address, 10);
    // Target and LUN have to be filled in before the call is moved into the request. The lambda
    // uses the separate locals, so the move does not affect it.
    call.target = name;
    call.lun = number;
    return serve(device(handle), {.call = std::move(call), .answer = data, .sense = sense},
                 [&](const Context& context) {
                     if (readLittleEndian<std::uint16_t>(address, 0) != byPortWWN) {
                         return status::invalidParameter;
                     }
                     const Target* target = findTarget(*context.port, name);
                     if (target == nullptr) {
                         return status::noSuchTarget;
                     }
                     // A command returns an empty outcome when it succeeds. Otherwise the outcome
                     // is the refusal, which goes into the sense buffer, and the caller learns of
                     // it through the check condition.
                     if (const ScsiOutcome refusal = command(*target, number, data)) {
                         writeSense(sense, *refusal);
                         return status::checkCondition;
                     }
                     return status::ok;
                 });
}

} // namespace

KVStatus KVGetDiscTargetProperty(KVHandle handle, std::uint32_t port, std::uint32_t index, std::uint32_t /*reserved*/,
                                 KVDiscoveredTarget* block)
{
    const Output out(block, 19);
    return serve(device(handle),
                 {.call = {.name = "KVGetDiscTargetProperty"}, .answer = out, .findTarget = byDiscoveredIndex(index)},
                 [&](const Context& context) {
                     const Target* target = port == 0 ? discoveredTarget(*context.port, index) : nullptr;
                     if (target == nullptr) {
                         return status::noSuchTarget;
                     }
                     writeRemotePort(*target, out);
                     return status::ok;
                 });
}

KVStatus KVGetPortDatabase(KVHandle handle, std::uint32_t mode, void* buffer, std::uint32_t size)
{
    const Output out(buffer, size);
    return serve(device(handle), {.call = {.name = "KVGetPortDatabase", .mode = mode}, .answer = out},
                 [&](const Context& context) {
                     const auto list = listOfMode(mode);
                     return list ? writePortDatabase(listedTargets(*context.port, *list), out)
                                 : status::invalidParameter;
                 });
}

KVStatus KVSendScsiPassThruFC(KVHandle handle, const KVScsiAddress* address, const void* cdb, std::uint32_t cdbSize,
                              const void* /*dataOut*/, std::uint32_t /*dataOutSize*/, void* data,
                              std::uint32_t dataSize, void* sense, std::uint32_t senseSize)
{
    Call call{.name = "KVSendScsiPassThruFC", .request = copyOf(cdb, cdbSize)};
    // A command block that matches neither case below is still sent, so a wrong address is
    // reported before the command itself is refused.
    ScsiCommand command = unknownCommand;
    // TEST UNIT READY is six zero bytes. The size is tested first, so that six bytes are read only
    // from a block that has them.
    if (cdbSize == 6 && readBigEndian(cdb, 0, 6) == 0) {
        call.name += "/TestUnitReady";
        command = testUnitReady;
    } else if (cdbSize == 6 && readBigEndian(cdb, 0, 3) == 0x12'01'83) {
        call.name += "/DeviceIdentification";
        command = deviceIdentification;
        const auto allocationLength = static_cast<std::uint32_t>(readBigEndian(cdb, 3, 2));
        // The answer is limited by the smaller of the buffer and the length in the command: bytes
        // 00 FF ask for 255, so a buffer of 4096 receives at most 255.
        dataSize = std::min(dataSize, allocationLength);
    }
    return sendScsi(handle, address, std::move(call), command, {data, dataSize}, {sense, senseSize});
}

KVStatus KVSendScsiInquiryCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                void* sense, std::uint32_t senseSize)
{
    // The command is fixed here, as in the two calls below, so there is no command block to
    // examine, and dataSize alone sets the limit.
    return sendScsi(handle, address, {"KVSendScsiInquiryCmdFC"}, standardInquiry, {data, dataSize}, {sense, senseSize});
}

KVStatus KVSendScsiReportLunsCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                   void* sense, std::uint32_t senseSize)
{
    return sendScsi(handle, address, {"KVSendScsiReportLunsCmdFC"}, reportLuns, {data, dataSize}, {sense, senseSize});
}

KVStatus KVSendScsiReadCapacityCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                     void* sense, std::uint32_t senseSize)
{
    return sendScsi(handle, address, {"KVSendScsiReadCapacityCmdFC"}, readCapacity, {data, dataSize},
                    {sense, senseSize});
}

/*
 * Answers SCSI commands on behalf of a simulated target. A command that concerns one unit finds it
 * with findUnit, writes its answer into the caller's Output and returns either nothing or the
 * sense that explains the refusal. The commands only return that sense; writeSense lays one out in
 * a buffer.
 */
#include "simulator/scsi.h"

#include "simulator/targets.h"

namespace fabric {
namespace {

constexpr Sense invalidOperationCode{5, 0x20, 0};
constexpr Sense invalidFieldInCdb{5, 0x24, 0};
constexpr Sense unitNotSupported{5, 0x25, 0};

const Lun* findUnit(const Target& target, std::uint16_t number)
{
    // One Lun stands for a run of numbers: number 4 with count 3 covers 4, 5 and 6. The first
    // comparison keeps out numbers below the run before the subtraction.
    const auto found = std::ranges::find_if(
        target.luns, [&](const Lun& lun) { return number >= lun.number && number - lun.number < lun.count; });
    return found != target.luns.end() ? &*found : nullptr;
}

Bytes identifierOf(const Target& target, const Lun& lun, std::uint16_t number)
{
    if (!lun.id) {
        Bytes made(16);
        const Output out(made.data(), made.size());
        out.byte(0, 0x60); // NAA 6
        out.wwn(4, target.nodeWWN);
        out.bigEndian(14, 2, number);
        return made;
    }
    Bytes id = *lun.id;
    // Adds the unit's place in the run to the id as one big-endian number, so that neighbours
    // differ. An id ending in 01 FF at place 2 ends in 02 01: FF + 2 leaves 01 and carries 1. A
    // carry out of the first byte is dropped.
    unsigned carry = number - lun.number;
    for (std::size_t i = id.size(); i-- > 0;) {
        carry += id[i];
        id[i] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
    }
    return id;
}

} // namespace

ScsiOutcome testUnitReady(const Target& target, std::uint16_t number, Output /*data*/)
{
    return findUnit(target, number) != nullptr ? ScsiOutcome{} : unitNotSupported;
}

// Succeeds even for a number without a unit, which only byte 0 gives away. That byte must be
// written before the first Lun is borrowed for the names below.
ScsiOutcome standardInquiry(const Target& target, std::uint16_t number, Output data)
{
    constexpr std::uint8_t noDeviceHere = 0x7F;
    const Lun* unit = findUnit(target, number);
    data.clear();
    data.byte(0, unit != nullptr ? unit->deviceType : noDeviceHere);
    data.byte(2, 4);  // SPC-2
    data.byte(3, 2);  // response data format
    // Counts the bytes after this one: 5 + 31 = 36, where the revision ends.
    data.byte(4, 31); // additional length

    // A target says what it is under any number.
    if (unit == nullptr && !target.luns.empty()) {
        unit = &target.luns.front();
    }
    data.text(8, 8, unit != nullptr ? unit->vendor : "", ' ');
    data.text(16, 16, unit != nullptr ? unit->product : "", ' ');
    data.text(32, 4, unit != nullptr ? unit->revision : "", ' ');
    return {};
}

ScsiOutcome deviceIdentification(const Target& target, std::uint16_t number, Output data)
{
    const Lun* unit = findUnit(target, number);
    if (unit == nullptr) {
        return unitNotSupported;
    }
    const Bytes id = identifierOf(target, *unit, number);
    // Only a Lun whose id is set but empty gets here, since a missing id is made up.
    if (id.empty()) {
        return invalidFieldInCdb;
    }
    data.clear();
    data.byte(0, unit->deviceType);
    data.byte(1, 0x83);
    // Counts what follows these first four bytes: a 16-byte id gives 20, and 24 bytes in all.
    data.bigEndian(2, 2, 4 + id.size());
    data.byte(4, 1); // binary
    data.byte(5, 3); // an NAA identifier of the logical unit
    data.byte(7, id.size());
    data.bytes(8, id);
    return {};
}

ScsiOutcome reportLuns(const Target& target, std::uint16_t /*number*/, Output data)
{
    data.clear();
    std::size_t length = 0; // of the whole list, whether or not it fits
    // Entries take 8 bytes each after an 8-byte header, so three units go to 8, 16 and 24 and give
    // a length of 24. The length is known only after the walk.
    forEachUnit(target, [&](const Lun&, std::size_t listed) {
        data.bigEndian(8 + length, 2, listed);
        length += 8;
    });
    data.bigEndian(0, 4, length);
    return {};
}

ScsiOutcome readCapacity(const Target& target, std::uint16_t number, Output data)
{
    const Lun* unit = findUnit(target, number);
    if (unit == nullptr) {
        return unitNotSupported;
    }
    // The address of the last block, not the number of blocks: 99 means 100 blocks.
    data.bigEndian(0, 4, unit->lastLba);
    data.bigEndian(4, 4, unit->blockSize);
    return {};
}

ScsiOutcome unknownCommand(const Target& /*target*/, std::uint16_t /*number*/, Output /*data*/)
{
    return invalidOperationCode;
}

void writeSense(Output buffer, Sense sense)
{
    buffer.byte(0, 0x70); // a current error, in fixed format
    buffer.byte(2, sense.key);
    buffer.byte(7, 10); // additional length
    buffer.byte(12, sense.asc);
    buffer.byte(13, sense.ascq);
}

} // namespace fabric

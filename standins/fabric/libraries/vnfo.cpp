// VNFO, the failover library. It answers whatever an adapter's failover capability is.
#include "devlib/vnfo.h"

#include "libraries/device_status.h"
#include "simulator/targets.h"

#include <bitset>

using namespace fabric;

namespace {

// Targets past this number are left out of an answer. It also keeps the index that writeTargetData
// stores within one byte, 0 to 255.
constexpr std::size_t mostEntries = 256;
// The layouts depend on this limit. In an entry of LUN data the unit bytes fill 32 to 2079, and in
// the path list they fill 40 to 2087, just short of the path table at 2092.
constexpr std::size_t mostUnits = 2048;
constexpr std::size_t parameterBlockSize = 64;

/// An answer with a header of 32 bytes and an entry for each target.
struct ListFormat {
    const char* call;
    // Has to cover all that write touches: the last WWN of writeTargetData ends at byte 32, and
    // the unit bytes of writeLunData end at 32 + 2048 = 2080.
    std::size_t entrySize;
    void (*write)(const Target& target, std::size_t index, Output entry);
};

void writeTargetData(const Target& target, std::size_t index, Output entry)
{
    entry.byte(3, index);
    entry.byte(8, target.flags);
    // The port ID is stored with its high byte first, so 0x010203 becomes 01 02 03, unlike the
    // little-endian count in the header.
    entry.bigEndian(12, 3, target.portId);
    entry.wwn(16, target.nodeWWN);
    entry.wwn(24, target.portWWN);
}

void writeLunData(const Target& target, std::size_t /*index*/, Output entry)
{
    entry.wwn(0, target.nodeWWN);
    entry.wwn(8, target.portWWN);
    forEachUnit(target, [&](const Lun& lun, std::size_t number) {
        // The unit's number is its position, so unit 5 lands in byte 37. A number of 2048 or more
        // would fall outside the entry and is skipped.
        if (number < mostUnits) {
            entry.byte(32 + number, lun.failoverByte);
        }
    });
}

KVStatus serveList(const ListFormat& format, KVHandle handle, std::uint32_t instance, const void* adapter, void* answer,
                   std::uint32_t list)
{
    // The caller passes no size, so its buffer must have room for the full list: 32 + 256 * 32 =
    // 8224 bytes for target data and 32 + 256 * 2080 = 532512 for LUN data.
    const Output out(answer, 32 + mostEntries * format.entrySize);
    const Call call{.name = format.call, .mode = list, .request = copyOf(adapter, 128)};
    return serve(device(handle), {.call = call, .answer = out}, [&](const Context& context) {
        const Port& port = *context.port;
        // The caller has to identify the adapter three ways, by instance, node WWN and port WWN,
        // and each must agree with the handle. The list number may be 0 or 1.
        if (list > 1 || instance != context.handle->instance || readWwn(adapter, 0) != port.nodeWWN ||
            readWwn(adapter, 8) != port.portWWN) {
            return status::invalidParameter;
        }
        const auto targets = listedTargets(port, list == 1 ? TargetList::persistent : TargetList::failover);
        const std::size_t count = std::min(targets.size(), mostEntries);
        // The header holds the number of entries written, not the number of targets: 300 targets
        // give 256.
        out.littleEndian(2, 2, count);
        for (std::size_t i = 0; i < count; ++i) {
            format.write(*targets[i], i, out.from(32 + i * format.entrySize));
        }
        return status::ok;
    });
}

/// Where several ports of a node show the same unit, the first one's description of its path holds.
void writePaths(const std::vector<const Target*>& targets, Output out)
{
    constexpr std::uint8_t thisAdapter = 1;
    constexpr std::uint8_t otherAdapter = 2;
    using Path = std::pair<std::uint8_t, std::uint64_t>;

    std::vector<Path> paths(1); // entry 0 stays empty, for the numbers without a unit
    // Marks the units that already have a path, so that a later port's description of the same
    // unit is ignored.
    std::bitset<mostUnits> described;
    // Has to precede the writes. Units that are never reached keep index 0, which points at the
    // empty entry.
    out.clear();
    out.byte(0, thisAdapter);
    for (const Target* target : targets) {
        forEachUnit(*target, [&](const Lun& lun, std::size_t number) {
            if (number >= mostUnits || described[number]) {
                return;
            }
            described[number] = true;
            // A unit without a current path of its own is taken to be reached through the target
            // port that shows it.
            const Path path{lun.ownPath ? thisAdapter : otherAdapter, lun.currentPath.value_or(target->portWWN)};
            // Units with an equal path share one entry. When nothing matches, the distance equals
            // the size of the list, which is the index the new path gets once it is appended.
            const std::size_t index = std::ranges::find(paths, path) - paths.begin();
            if (index == paths.size()) {
                paths.push_back(path);
                // Entries are 28 bytes apart, so the first real path, index 1, starts at 2120 with
                // its WWN at 2121.
                out.byte(2092 + 28 * index, path.first);
                out.wwn(2092 + 28 * index + 1, path.second);
            }
            out.byte(40 + number, index);
        });
    }
}

} // namespace

KVStatus IKVFoGetFoCapability(KVHandle handle, std::uint32_t* capability)
{
    return serve(device(handle), {.call = {.name = "IKVFoGetFoCapability"}, .answer = {capability, 4}},
                 [&](const Context& context) {
                     *capability = static_cast<std::uint32_t>(context.port->failover);
                     return status::ok;
                 });
}

KVStatus IKVFoGetTargetData(KVHandle handle, std::uint32_t instance, const FoHbaData* adapter, FoTargetDataList* answer,
                            std::uint32_t list)
{
    return serveList({"IKVFoGetTargetData", 32, writeTargetData}, handle, instance, adapter, answer, list);
}

KVStatus IKVFoGetLunData(KVHandle handle, std::uint32_t instance, const FoHbaData* adapter, FoLunDataList* answer,
                         std::uint32_t /*reserved*/)
{
    // The list is fixed at 0, so this call describes the failover targets and never the persistent
    // ones.
    return serveList({"IKVFoGetLunData", 2080, writeLunData}, handle, instance, adapter, answer, 0);
}

KVStatus IKVFoGetPaths(KVHandle handle, const FoTargetId* target, FoPathList* answer, std::uint32_t /*reserved*/)
{
    constexpr std::uint16_t byNodeWWN = 1;
    constexpr std::uint16_t byPortWWN = 2;
    // The identifier is packed: the instance in byte 0, the kind in bytes 1 and 2, the WWN in
    // bytes 3 to 10. Reading by offset avoids depending on the alignment of a structure.
    const auto instance = readLittleEndian<std::uint8_t>(target, 0);
    const auto kind = readLittleEndian<std::uint16_t>(target, 1);
    const std::uint64_t name = readWwn(target, 3);

    const Output out(answer, 9272);
    const Call call{.name = "IKVFoGetPaths", .target = name, .mode = kind, .request = copyOf(target, 13)};
    return serve(device(handle), {.call = call, .answer = out}, [&](const Context& context) {
        // The identifier has a single byte for the instance, so the handle's is reduced to match:
        // instance 258 is addressed as 2.
        if (instance != context.handle->instance % 256 || (kind != byNodeWWN && kind != byPortWWN)) {
            return status::invalidParameter;
        }
        std::vector<const Target*> named;
        for (const Target& candidate : visibleTargets(*context.port)) {
            if ((kind == byNodeWWN ? candidate.nodeWWN : candidate.portWWN) == name) {
                // Several ports can share a node WWN, so more than one target may be collected,
                // and their order decides whose description of a unit holds. The pointers must
                // stay valid until writePaths has run.
                named.push_back(&candidate);
            }
        }
        if (named.empty()) {
            return status::noSuchTarget;
        }
        writePaths(named, out);
        return status::ok;
    });
}

KVStatus IKVFoGetSysParams(KVHandle handle, FoSysParams* parameters, std::uint32_t /*reserved*/)
{
    const Output out(parameters, parameterBlockSize);
    return serve(device(handle), {.call = {.name = "IKVFoGetSysParams"}, .answer = out}, [&](const Context& context) {
        // The parameters belong to the fabric, not to a port, so what IKVFoSetSysParams stores
        // through one adapter is read back through the others too.
        const auto& words = context.fabric.failoverParameters;
        for (std::size_t i = 0; i < words.size(); ++i) {
            out.littleEndian(4 * i, 4, words[i]);
        }
        return status::ok;
    });
}

KVStatus IKVFoSetSysParams(KVHandle handle, const FoSysParams* parameters, std::uint32_t /*reserved*/)
{
    const Call call{.name = "IKVFoSetSysParams", .request = copyOf(parameters, parameterBlockSize)};
    return serve(device(handle), {.call = call}, [&](const Context& context) {
        auto& words = context.fabric.failoverParameters;
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Word i is taken from byte 4 * i in little-endian order, the same layout that
            // IKVFoGetSysParams writes. The two must change together.
            words[i] = readLittleEndian<std::uint32_t>(parameters, 4 * i);
        }
        return status::ok;
    });
}

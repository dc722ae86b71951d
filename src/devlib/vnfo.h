// The adapter maker's failover library, VNFO. It shares handles and status codes with the device-management library.
#pragma once

#include "devlib/vnkvx.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Answers of IKVFoGetFoCapability.
inline constexpr std::uint32_t FO_CAPABILITY_NONE = 0x30000002;
inline constexpr std::uint32_t FO_CAPABILITY_TARGET = 0x30000003;
inline constexpr std::uint32_t FO_CAPABILITY_LUN = 0x30000004;

// Lists of IKVFoGetTargetData.
inline constexpr std::uint32_t FO_TARGETS_KNOWN = 0;
inline constexpr std::uint32_t FO_TARGETS_PERSISTENT = 1;

#pragma pack(push, 1)

/// Identifies the adapter that a query is about.
struct FoHbaData {
    Wwn nodeWWN;
    Wwn portWWN;
    std::array<char, 32> modelName;
    std::uint8_t reserved[80];
};
static_assert(sizeof(FoHbaData) == 128);
static_assert(offsetof(FoHbaData, modelName) == 16);

template <class Entry>
struct FoList {
    std::uint8_t reserved0[2];
    std::uint16_t count;
    std::uint8_t reserved1[28];
    std::array<Entry, 256> entries;

    /// As many entries as the count claims, but no more than there are.
    std::span<const Entry> used() const { return {entries.data(), count < entries.size() ? count : entries.size()}; }
};

struct FoTargetData {
    std::uint8_t reserved0[3];
    std::uint8_t targetNumber;
    std::uint8_t reserved1[4];
    std::uint8_t targetFlags;
    std::uint8_t reserved2[3];
    PortId portId;
    std::uint8_t reserved3[1];
    Wwn nodeWWN;
    Wwn portWWN;

    KVRemotePort port() const { return {nodeWWN, portWWN, portId}; }
};
static_assert(offsetof(FoTargetData, targetNumber) == 3);
static_assert(offsetof(FoTargetData, targetFlags) == 8);
static_assert(offsetof(FoTargetData, portId) == 12);
static_assert(offsetof(FoTargetData, nodeWWN) == 16);
static_assert(offsetof(FoTargetData, portWWN) == 24);
static_assert(sizeof(FoTargetData) == 32);

using FoTargetDataList = FoList<FoTargetData>;
static_assert(sizeof(FoTargetDataList) == 8224);
static_assert(offsetof(FoTargetDataList, count) == 2);
static_assert(offsetof(FoTargetDataList, entries) == 32);

struct FoLunData {
    Wwn nodeWWN;
    Wwn portWWN;
    std::uint8_t reserved[16];
    std::array<std::uint8_t, 2048> lunBytes; // by LUN number
};
static_assert(offsetof(FoLunData, portWWN) == 8);
static_assert(offsetof(FoLunData, lunBytes) == 32);
static_assert(sizeof(FoLunData) == 2080);

using FoLunDataList = FoList<FoLunData>;
static_assert(sizeof(FoLunDataList) == 532512);

struct FoTargetId {
    static constexpr std::uint16_t byNodeWWN = 1;
    static constexpr std::uint16_t byPortWWN = 2;

    std::uint8_t instance;
    std::uint16_t kind;
    Wwn name;
    std::uint8_t reserved[2];
};
static_assert(sizeof(FoTargetId) == 13);
static_assert(offsetof(FoTargetId, name) == 3);

struct FoPath {
    std::uint8_t owner; // equals the list's own when the path is the asking adapter's
    Wwn portWWN;        // of the target port that the path leads to
    std::uint8_t reserved[19];
};
static_assert(offsetof(FoPath, portWWN) == 1);
static_assert(sizeof(FoPath) == 28);

struct FoPathList {
    std::uint8_t owner;
    std::uint8_t reserved0[39];
    std::array<std::uint8_t, 2048> currentPath; // by LUN number: an index into paths
    std::uint8_t reserved1[4];
    std::array<FoPath, 256> paths;
    std::uint8_t reserved2[12];
};
static_assert(sizeof(FoPathList) == 9272);
static_assert(offsetof(FoPathList, currentPath) == 40);
static_assert(offsetof(FoPathList, paths) == 2092);

struct FoSysParams {
    std::uint8_t reserved0[8];
    std::uint32_t flags;
    std::uint8_t reserved1[52];
};
static_assert(sizeof(FoSysParams) == 64);
static_assert(offsetof(FoSysParams, flags) == 8);

#pragma pack(pop)

extern "C" {

KVStatus IKVFoGetFoCapability(KVHandle handle, std::uint32_t* capability);
KVStatus IKVFoGetTargetData(KVHandle handle, std::uint32_t instance, const FoHbaData* adapter, FoTargetDataList* answer,
                            std::uint32_t list);
KVStatus IKVFoGetLunData(KVHandle handle, std::uint32_t instance, const FoHbaData* adapter, FoLunDataList* answer,
                         std::uint32_t reserved);
KVStatus IKVFoGetPaths(KVHandle handle, const FoTargetId* target, FoPathList* answer, std::uint32_t reserved);
KVStatus IKVFoGetSysParams(KVHandle handle, FoSysParams* parameters, std::uint32_t reserved);
KVStatus IKVFoSetSysParams(KVHandle handle, const FoSysParams* parameters, std::uint32_t reserved);

} // extern "C"

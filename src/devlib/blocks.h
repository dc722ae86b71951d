// The blocks that the device-management library (VNKVX) fills or takes. Numbers are in host order, which is
// little-endian wherever the library exists. Text fields need not be terminated.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

using Wwn = std::array<std::uint8_t, 8>;
using PortId = std::array<std::uint8_t, 3>;

enum class KVPortState : std::uint8_t { online = 1, suspended = 2, offline = 3 };

#pragma pack(push, 1)

struct KVChipProperty {
    std::uint8_t reserved0[2];
    std::uint16_t pciDeviceId;
    std::uint8_t reserved1[24];
    std::uint16_t hwType;
    std::uint8_t reserved2[50];
};
static_assert(sizeof(KVChipProperty) == 80);
static_assert(offsetof(KVChipProperty, pciDeviceId) == 0x02);
static_assert(offsetof(KVChipProperty, hwType) == 0x1C);

struct KVDriverProperty {
    std::uint8_t reserved0[36];
    std::uint16_t LunsPerTarget;
    std::uint8_t reserved1[64];
};
static_assert(sizeof(KVDriverProperty) == 102);
static_assert(offsetof(KVDriverProperty, LunsPerTarget) == 0x24);

struct KVNodeProperty {
    // Bits of optionRomFlags: which of the three versions below are present.
    static constexpr std::uint8_t hasFirmware = 0x01;
    static constexpr std::uint8_t hasEfi = 0x02;
    static constexpr std::uint8_t hasFCode = 0x04;

    Wwn nodeWWN;
    std::uint8_t reserved0[80];
    std::array<char, 32> modelName;
    std::array<std::uint8_t, 32> serialNumber; // three binary bytes on older chips, a text on 4 Gb chips
    std::array<char, 32> driverVersion;
    std::array<char, 32> firmwareVersion;
    std::array<char, 32> biosVersion;
    std::uint8_t reserved1[12];
    std::uint8_t optionRomFlags;
    std::uint8_t reserved2[3];
    std::array<std::uint8_t, 3> optionRomFirmware;
    std::uint8_t reserved3[1];
    std::array<std::uint8_t, 2> optionRomEfi;
    std::uint8_t reserved4[2];
    std::array<std::uint8_t, 3> optionRomFCode;
    std::uint8_t reserved5[113];
};
static_assert(sizeof(KVNodeProperty) == 388);
static_assert(offsetof(KVNodeProperty, modelName) == 0x58);
static_assert(offsetof(KVNodeProperty, serialNumber) == 0x78);
static_assert(offsetof(KVNodeProperty, driverVersion) == 0x98);
static_assert(offsetof(KVNodeProperty, firmwareVersion) == 0xB8);
static_assert(offsetof(KVNodeProperty, biosVersion) == 0xD8);
static_assert(offsetof(KVNodeProperty, optionRomFlags) == 0x104);
static_assert(offsetof(KVNodeProperty, optionRomFirmware) == 0x108);
static_assert(offsetof(KVNodeProperty, optionRomEfi) == 0x10C);
static_assert(offsetof(KVNodeProperty, optionRomFCode) == 0x110);

struct KVPortProperty {
    Wwn portWWN;
    PortId portId;
    std::uint8_t portType;
    KVPortState portState;
    std::uint8_t reserved0[3];
    std::uint16_t discoveredTargetCount;
    std::uint8_t reserved1[32];
    std::uint32_t portSpeed;
    std::uint8_t reserved2[92];
};
static_assert(sizeof(KVPortProperty) == 146);
static_assert(offsetof(KVPortProperty, portId) == 0x08);
static_assert(offsetof(KVPortProperty, portType) == 0x0B);
static_assert(offsetof(KVPortProperty, portState) == 0x0C);
static_assert(offsetof(KVPortProperty, discoveredTargetCount) == 0x10);
static_assert(offsetof(KVPortProperty, portSpeed) == 0x32);

struct KVStatistics {
    std::uint8_t reserved0[16];
    std::uint32_t lipCount;
    std::uint8_t reserved1[4];
    std::uint32_t linkFailureCount;
    std::uint32_t lossOfSyncCount;
    std::uint32_t lossOfSignalCount;
    std::uint32_t protocolErrorCount;
    std::uint32_t invalidWordCount;
    std::uint32_t crcErrorCount;
    std::uint8_t reserved2[140];
};
static_assert(sizeof(KVStatistics) == 188);
static_assert(offsetof(KVStatistics, lipCount) == 0x10);
static_assert(offsetof(KVStatistics, linkFailureCount) == 0x18);
static_assert(offsetof(KVStatistics, lossOfSyncCount) == 0x1C);
static_assert(offsetof(KVStatistics, lossOfSignalCount) == 0x20);
static_assert(offsetof(KVStatistics, protocolErrorCount) == 0x24);
static_assert(offsetof(KVStatistics, invalidWordCount) == 0x28);
static_assert(offsetof(KVStatistics, crcErrorCount) == 0x2C);

/// A remote port, as the discovered-target list and the port database both begin their entries.
struct KVRemotePort {
    Wwn nodeWWN;
    Wwn portWWN;
    PortId portId;

    bool operator==(const KVRemotePort&) const = default;
};
static_assert(sizeof(KVRemotePort) == 19);

/// The library is not told the size of this block, so it is a generous one.
struct KVDiscoveredTarget {
    KVRemotePort port;
    std::uint8_t reserved[493];
};
static_assert(sizeof(KVDiscoveredTarget) == 512);

/// Followed by the entries.
struct KVPortDatabaseHeader {
    std::uint32_t available;
    std::uint32_t returned;
};
static_assert(sizeof(KVPortDatabaseHeader) == 8);

struct KVPortDatabaseEntry {
    KVRemotePort port;
    std::uint8_t targetFlags;
    std::uint8_t reserved[270];
};
static_assert(sizeof(KVPortDatabaseEntry) == 290);
static_assert(offsetof(KVPortDatabaseEntry, targetFlags) == 0x13);

/// Followed by the entries. Going in, count says how many the buffer holds.
struct KVFeatureListHeader {
    std::uint32_t count;
};
static_assert(sizeof(KVFeatureListHeader) == 4);

struct KVFeature {
    std::uint8_t reserved0[8];
    std::uint32_t code;
    std::uint8_t reserved1[16];
    std::uint32_t value;
    std::uint8_t reserved2[56];
};
static_assert(sizeof(KVFeature) == 88);
static_assert(offsetof(KVFeature, code) == 8);
static_assert(offsetof(KVFeature, value) == 28);

struct KVEvent {
    std::uint32_t code;
    std::uint8_t reserved[12];
};
static_assert(sizeof(KVEvent) == 16);

struct KVScsiAddress {
    static constexpr std::uint16_t byPortWWN = 2;

    std::uint16_t type;
    Wwn portWWN;
    std::uint16_t lun;
};
static_assert(sizeof(KVScsiAddress) == 12);
static_assert(offsetof(KVScsiAddress, portWWN) == 2);
static_assert(offsetof(KVScsiAddress, lun) == 10);

#pragma pack(pop)

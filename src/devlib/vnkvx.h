// The adapter maker's device-management library, VNKVX: the only way to the adapters.
#pragma once

#include "devlib/blocks.h"

#include <cstdint>

using KVHandle = std::uint32_t;
using KVStatus = std::uint32_t;

inline constexpr KVStatus KV_OK = 0;
inline constexpr KVStatus KV_SCSI_CHECK_CONDITION = 0x20000040;
inline constexpr KVStatus KV_SCSI_RESERVATION = 0x20000045;
inline constexpr KVStatus KV_DEVICE_BUSY = 0x20000067;
inline constexpr KVStatus KV_NO_MORE_ADAPTERS = 0x2000006D;
inline constexpr KVStatus KV_ADAPTER_NOT_SUPPORTED = 0x20000071;
inline constexpr KVStatus KV_BUFFER_TOO_SMALL = 0x20000072;

// Statuses that are known only by how they are to be treated.
inline constexpr KVStatus KV_CAPACITY_USABLE_1 = 0x2000006B;
inline constexpr KVStatus KV_CAPACITY_USABLE_2 = 0x2000006C;
inline constexpr KVStatus KV_LUN_LIST_USABLE = 0x20000077;
inline constexpr KVStatus KV_DRIVER_STATUS_1 = 0x20000079;
inline constexpr KVStatus KV_DRIVER_STATUS_2 = 0x2000007B;
inline constexpr KVStatus KV_DRIVER_STATUS_3 = 0x2000007C;

inline constexpr std::uint32_t KV_BEACON_ON = 0x01ED0017;
inline constexpr std::uint32_t KV_BEACON_OFF = 0x01ED00FF;

// Variables of non-volatile configuration region 1.
inline constexpr std::uint32_t KV_VARIABLE_SUBSYSTEM_VENDOR_ID = 0x56;
inline constexpr std::uint32_t KV_VARIABLE_SUBSYSTEM_DEVICE_ID = 0x57;

// Modes of the port database.
inline constexpr std::uint32_t KV_PORTS_KNOWN = 0x07;
inline constexpr std::uint32_t KV_PORTS_FABRIC = 0x08;
inline constexpr std::uint32_t KV_PORTS_LOOP = 0x10;

/// The feature whose value 0 says that the adapter binds targets by port ID instead of by world-wide names.
inline constexpr std::uint32_t KV_FEATURE_TARGET_BINDING = 4;

extern "C" {

KVStatus KVGetVersion(char* text, std::uint32_t size);
const char* KVGetErrorString(KVStatus status);

KVStatus KVOpenDevice(std::uint32_t instance, KVHandle* handle);
KVStatus KVCloseDevice(KVHandle handle);

KVStatus KVGetHbaDeviceChipProperty(KVHandle handle, KVChipProperty* block);
KVStatus KVGetHbaDeviceDriverProperty(KVHandle handle, KVDriverProperty* block);
KVStatus KVGetHbaDeviceNodeProperty(KVHandle handle, KVNodeProperty* block);
KVStatus KVGetHbaDevicePortProperty(KVHandle handle, std::uint32_t port, KVPortProperty* block);
KVStatus KVGetStatistics(KVHandle handle, std::uint32_t port, KVStatistics* block);
KVStatus KVGetBeaconControl(KVHandle handle, std::uint32_t* control);
KVStatus KVGetNVRam(KVHandle handle, std::uint32_t port, std::uint32_t region, void* buffer, std::uint32_t size);
std::uint32_t KVGetVariableValue(KVHandle handle, const void* region1, std::uint32_t variable);
KVStatus KVGetVpd(KVHandle handle, std::uint32_t port, void* buffer, std::uint32_t* size);

/// `list` is a KVFeatureListHeader and its entries. KV_BUFFER_TOO_SMALL leaves the needed count in the header.
KVStatus KVGetHbaSupportedFeatureList(KVHandle handle, void* list);

KVStatus KVGetDiscTargetProperty(KVHandle handle, std::uint32_t port, std::uint32_t index, std::uint32_t reserved,
                                 KVDiscoveredTarget* block);

/// `buffer` receives a KVPortDatabaseHeader and its entries.
KVStatus KVGetPortDatabase(KVHandle handle, std::uint32_t mode, void* buffer, std::uint32_t size);

KVStatus KVSendScsiPassThruFC(KVHandle handle, const KVScsiAddress* address, const void* cdb, std::uint32_t cdbSize,
                              const void* dataOut, std::uint32_t dataOutSize, void* data, std::uint32_t dataSize,
                              void* sense, std::uint32_t senseSize);
KVStatus KVSendScsiInquiryCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                void* sense, std::uint32_t senseSize);
KVStatus KVSendScsiReportLunsCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                   void* sense, std::uint32_t senseSize);
KVStatus KVSendScsiReadCapacityCmdFC(KVHandle handle, const KVScsiAddress* address, void* data, std::uint32_t dataSize,
                                     void* sense, std::uint32_t senseSize);

KVStatus KVEnableAen(KVHandle handle);
KVStatus KVDisableAen(KVHandle handle);

/// Hands over the queued asynchronous events, each once. `size` is in bytes, `count` in events.
KVStatus KVGetAen(KVHandle handle, KVEvent* events, std::uint32_t size, std::uint32_t* count);

} // extern "C"

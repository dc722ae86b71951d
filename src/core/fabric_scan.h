// The optional look at the fabric behind each adapter, through the SNIA Common HBA API. It prints what it finds and
// keeps it in a table. Runs on the polling thread with the core critical section held.
#pragma once

#include "core/fabric_queries.h"
#include "core/switch_beacon.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The type of an element that is really an adapter, and of an attached port that is not identified.
inline constexpr std::uint8_t fabricTypeUnknown = 99;

struct FabricAttachedPort {
    Wwn portWWN{};
    Wwn nodeWWN{};
    std::uint8_t deviceType = fabricTypeUnknown;
    std::uint8_t qualifier = 0;
    std::uint8_t modifier = 0;
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serialNumber; ///< if it is one of the host's own adapters
    BeaconState beaconState = BeaconState::off;
};

struct FabricPort {
    Wwn nodeWWN{};
    Wwn portWWN{};
    std::uint8_t moduleType = 0;
    std::uint8_t txType = 0;
    std::uint8_t portType = 0;
    std::uint8_t portState = 0;
    std::uint32_t physicalPortNumber = 0;
    std::vector<FabricAttachedPort> attachedPorts;
};

/// A switch or, where no configuration server answers, the adapter itself.
struct FabricElement {
    Wwn name{};
    std::uint8_t elementType = 0;
    std::uint8_t domainId = 0;
    std::uint32_t portCount = 0;
    std::string serialNumber;
    BeaconState beaconState = BeaconState::undetermined;
    std::vector<CtManagementAddress> managementAddresses;
    std::vector<FabricPort> ports;
};

/// What the last pass found, by HBA API adapter index.
using FabricDeviceList = std::array<std::vector<FabricElement>, 32>;

FabricDeviceList& GetFabricDeviceList();
void FreeFabricDeviceList();

/// Whatever fails skips only its own item.
void RebuildFabricDeviceListIfEnabled();

// Queries to the fabric configuration server (FC-GS), sent by CT pass-through. One that fails or is rejected says so
// on standard output and gives nothing. A list is read only as far as its response reaches, whatever it claims.
#pragma once

#include "core/hba_api.h"
#include "devlib/blocks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// An entry of the lists of elements, of ports and of attached ports. Only a port has the three types.
struct CtNameEntry {
    Wwn name;
    std::uint8_t reserved;
    std::uint8_t moduleType;
    std::uint8_t txType;
    std::uint8_t portType;
};
static_assert(sizeof(CtNameEntry) == 12);

struct CtManagementAddress {
    std::uint8_t length;
    std::array<char, 255> text;
};
static_assert(sizeof(CtManagementAddress) == 256);

struct CtPortState {
    std::uint8_t portType;
    std::uint8_t portState;
};

std::optional<std::vector<CtNameEntry>> GetInterconnectElementList(HBA_HANDLE adapter);
std::optional<std::uint8_t> GetInterconnectElementType(HBA_HANDLE adapter, const Wwn& element);
std::optional<std::uint8_t> GetInterconnectElementDomainID(HBA_HANDLE adapter, const Wwn& element);
std::vector<CtManagementAddress> GetInterconnectElementManagementAddressList(HBA_HANDLE adapter, const Wwn& element);

/// The element's ports.
std::vector<CtNameEntry> GetInterconnectElementPortType(HBA_HANDLE adapter, const Wwn& element);

std::optional<std::uint32_t> GetInterconnectElementPhyscalPortNumber(HBA_HANDLE adapter, const Wwn& port);
std::optional<CtPortState> GetInterconnectElementPortState(HBA_HANDLE adapter, const Wwn& port);
std::vector<CtNameEntry> GetInterconnectElementAttachedPorts(HBA_HANDLE adapter, const Wwn& port);

#include "core/fabric_queries.h"

#include "core/library_call.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The CT information unit (FC-GS).
constexpr std::uint8_t ctRevision = 0x01;
constexpr std::uint8_t managementService = 0xFA;
constexpr std::uint8_t fabricConfigurationServer = 0x01;
constexpr std::uint32_t acceptResponse = 0x8002;
constexpr std::size_t codeOffset = 8;
constexpr std::size_t reasonOffset = 13;
constexpr std::size_t payloadOffset = 16;
constexpr std::size_t entriesOffset = 20;

struct Query {
    std::uint16_t code;
    std::uint32_t responseSize;
    const char* name;
    const char* statusErrorName = name;
};

constexpr const char* elementListName = "GetInterconnectElementList";

constexpr Query elementList{0x0101, 416, elementListName};
constexpr Query elementType{0x0111, 20, "GetInterconnectElementType", elementListName};
constexpr Query domainId{0x0112, 20, "GetInterconnectElementDomainID", elementListName};
constexpr Query managementAddresses{0x0116, 8212, "GetInterconnectElementManagementAddressList"};
constexpr Query portList{0x0118, 3104, "GetInterconnectElementPortType", elementListName};
constexpr Query physicalPortNumber{0x0122, 20, "GetInterconnectElementPhyscalPortNumber"};
constexpr Query attachedPorts{0x0124, 3104, "GetInterconnectElementAttachedPorts"};
constexpr Query portState{0x0126, 24, "GetInterconnectElementPortState"};

/// An accepted response, of the query's full size.
using Response = std::optional<std::vector<std::uint8_t>>;

Response Send(HBA_HANDLE adapter, const Query& query, Bytes operand)
{
    std::vector<std::uint8_t> request(payloadOffset + operand.size());
    request[0] = ctRevision;
    request[4] = managementService;
    request[5] = fabricConfigurationServer;
    request[codeOffset] = static_cast<std::uint8_t>(query.code >> 8);
    request[codeOffset + 1] = static_cast<std::uint8_t>(query.code);
    std::ranges::copy(operand, request.begin() + payloadOffset);

    std::vector<std::uint8_t> response(query.responseSize);
    const HBA_STATUS status = CallLibrary(HBA_SendCTPassThru, adapter, request.data(),
                                          static_cast<HBA_UINT32>(request.size()), response.data(), query.responseSize);
    if (status != HBA_STATUS_OK) {
        std::printf("%s - Status Error %x\n", query.statusErrorName, status);
        return std::nullopt;
    }
    const std::uint32_t code = BigEndian(Bytes(response).subspan(codeOffset, 2));
    if (code != acceptResponse) {
        std::printf("%s Command Response 0x%x - Reason Code %x\n", query.name, code, response[reasonOffset]);
        return std::nullopt;
    }
    return response;
}

std::uint32_t FirstWord(Bytes response)
{
    return BigEndian(response.subspan(payloadOffset, 4));
}

template <class Entry>
std::vector<Entry> Entries(const Response& response)
{
    if (!response) {
        return {};
    }
    const Bytes list = Bytes(*response).subspan(entriesOffset);
    std::vector<Entry> entries(std::min<std::size_t>(FirstWord(*response), list.size() / sizeof(Entry)));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        std::memcpy(&entries[index], &list[index * sizeof(Entry)], sizeof(Entry));
    }
    return entries;
}

std::optional<std::uint8_t> ByteAt(const Response& response, std::size_t offset)
{
    return response ? std::optional((*response)[offset]) : std::nullopt;
}

} // namespace

std::optional<std::vector<CtNameEntry>> GetInterconnectElementList(HBA_HANDLE adapter)
{
    const Response response = Send(adapter, elementList, {});
    return response ? std::optional(Entries<CtNameEntry>(response)) : std::nullopt;
}

std::optional<std::uint8_t> GetInterconnectElementType(HBA_HANDLE adapter, const Wwn& element)
{
    return ByteAt(Send(adapter, elementType, element), payloadOffset + 3);
}

std::optional<std::uint8_t> GetInterconnectElementDomainID(HBA_HANDLE adapter, const Wwn& element)
{
    return ByteAt(Send(adapter, domainId, element), payloadOffset + 1);
}

std::vector<CtManagementAddress> GetInterconnectElementManagementAddressList(HBA_HANDLE adapter, const Wwn& element)
{
    return Entries<CtManagementAddress>(Send(adapter, managementAddresses, element));
}

std::vector<CtNameEntry> GetInterconnectElementPortType(HBA_HANDLE adapter, const Wwn& element)
{
    return Entries<CtNameEntry>(Send(adapter, portList, element));
}

std::optional<std::uint32_t> GetInterconnectElementPhyscalPortNumber(HBA_HANDLE adapter, const Wwn& port)
{
    const Response response = Send(adapter, physicalPortNumber, port);
    return response ? std::optional(FirstWord(*response)) : std::nullopt;
}

std::optional<CtPortState> GetInterconnectElementPortState(HBA_HANDLE adapter, const Wwn& port)
{
    const Response response = Send(adapter, portState, port);
    if (!response) {
        return std::nullopt;
    }
    return CtPortState{(*response)[payloadOffset + 3], (*response)[payloadOffset + 7]};
}

std::vector<CtNameEntry> GetInterconnectElementAttachedPorts(HBA_HANDLE adapter, const Wwn& port)
{
    return Entries<CtNameEntry>(Send(adapter, attachedPorts, port));
}

// The libraries of the fabric scan: the HBA API's vendor library, behind the real wrapper, and the switch library.
#include "answers.h"
#include "hbaapi_vendor.h"

#include "devlib/vswdll.h"

#include <bit>
#include <cstring>
#include <string>

using namespace std::literals;
using fuzz::answers;
using fuzz::bigEndian;

namespace {

HBA_STATUS statusFor(HBA_HANDLE handle)
{
    answers().hbaApiAdapters.check(handle);
    return answers().status();
}

/// A target, or one of the host's own ports.
Wwn portName()
{
    return answers().oneIn(2) ? Wwn{0x21, 0, 0, 0xAA, 0xBB, 0, 0, 1} : answers().remotePort().portWWN;
}

HBA_STATUS answerPort(HBA_HANDLE handle, HBA_PORTATTRIBUTES* port)
{
    *port = {.PortWWN = std::bit_cast<HBA_WWN>(portName()), .NumberofDiscoveredPorts = 2};
    answers().spoil(*port);
    port->NumberofDiscoveredPorts %= 8; // more would only take longer
    return statusFor(handle);
}

/// What follows the count in a CT response (FC-GS).
std::string ctEntries(const std::uint8_t* request)
{
    constexpr int getManagementAddresses = 0x0116;
    if ((request[8] << 8 | request[9]) == getManagementAddresses) {
        const std::string address = answers().oneIn(4) ? answers().bytes(255) : "http://192.0.2.1";
        return static_cast<char>(address.size()) + address;
    }
    const Wwn name = portName();
    return std::string(name.begin(), name.end()) + bigEndian(answers().oneOf({0x81U, 0x84U}));
}

HBA_UINT32 getVersion()
{
    return 1;
}

HBA_STATUS loadLibrary()
{
    ++answers().hbaApiLoads;
    // The wrapper frees only a vendor library that loaded.
    const HBA_STATUS status = answers().status();
    answers().hbaApiLoaded = status == HBA_STATUS_OK;
    return status;
}

HBA_STATUS freeLibrary()
{
    answers().hbaApiLoaded = false;
    return answers().status();
}

/// A few or, now and then, more than the provider keeps. The wrapper asks for every name at once, so not many more.
HBA_UINT32 getNumberOfAdapters()
{
    return answers().oneIn(24) ? 40 : answers().oneOf({1U, 0U, 2U, 3U});
}

/// The wrapper counts an adapter once for each name.
HBA_STATUS getAdapterName(HBA_UINT32 index, char* name)
{
    constexpr std::size_t size = 256; // fixed by the standard
    answers().fill(name, size, "example.varnel-" + std::to_string(index));
    name[size - 1] = '\0'; // the wrapper reads it to its end
    return answers().status();
}

HBA_HANDLE openAdapter(char* name)
{
    const bool found = std::strlen(name) > 0 && answers().status() == HBA_STATUS_OK;
    return found ? answers().hbaApiAdapters.open() : HBA_HANDLE_INVALID;
}

void closeAdapter(HBA_HANDLE handle)
{
    answers().hbaApiAdapters.close(handle);
}

HBA_STATUS getAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* attributes)
{
    answers().fill(attributes, sizeof *attributes);
    return statusFor(handle);
}

HBA_STATUS getAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 /*portIndex*/, HBA_PORTATTRIBUTES* attributes)
{
    return answerPort(handle, attributes);
}

HBA_STATUS getDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 /*portIndex*/, HBA_UINT32 /*index*/,
                                       HBA_PORTATTRIBUTES* attributes)
{
    return answerPort(handle, attributes);
}

HBA_STATUS getPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN /*portWWN*/, HBA_PORTATTRIBUTES* attributes)
{
    return answerPort(handle, attributes);
}

HBA_STATUS sendScsiInquiry(HBA_HANDLE handle, HBA_WWN /*portWWN*/, HBA_UINT64 /*fcLun*/, HBA_UINT8 /*evpd*/,
                           HBA_UINT32 /*pageCode*/, void* data, HBA_UINT32 dataSize, void* sense, HBA_UINT32 senseSize)
{
    answers().fill(data, dataSize, std::string(8, '\0') + "ACME    Array           1.0 ");
    answers().fill(sense, senseSize, "\x70\x00"s + answers().oneOf<char>({0, 5}));
    return statusFor(handle);
}

HBA_STATUS sendCtPassThru(HBA_HANDLE handle, void* request, HBA_UINT32 /*requestSize*/, void* response,
                          HBA_UINT32 responseSize)
{
    std::string answer(16, '\0');
    answer[8] = '\x80';
    answer[9] = answers().oneIn(12) ? '\x01' : '\x02'; // reject, accept
    answer += bigEndian(answers().count());
    answer += ctEntries(static_cast<const std::uint8_t*>(request));
    answers().fill(response, responseSize, answer);
    return statusFor(handle);
}

} // namespace

void fuzzHbaApiEntryPoints(HBA_ENTRYPOINTS* table)
{
    *table = {
        .GetVersionHandler = getVersion,
        .LoadLibraryHandler = loadLibrary,
        .FreeLibraryHandler = freeLibrary,
        .GetNumberOfAdaptersHandler = getNumberOfAdapters,
        .GetAdapterNameHandler = getAdapterName,
        .OpenAdapterHandler = openAdapter,
        .CloseAdapterHandler = closeAdapter,
        .GetAdapterAttributesHandler = getAdapterAttributes,
        .GetAdapterPortAttributesHandler = getAdapterPortAttributes,
        .GetDiscoveredPortAttributesHandler = getDiscoveredPortAttributes,
        .GetPortAttributesByWWNHandler = getPortAttributesByWWN,
        .SendCTPassThruHandler = sendCtPassThru,
        .ScsiInquiryHandler = sendScsiInquiry,
    };
}

std::uint32_t vsw_IPConnect(const char* address, const char*, const char* secret, VswConnection* connection)
{
    if (std::strlen(address) == 0 || std::strlen(secret) == 0) {
        fuzz::fail("a log-in without an address or a secret");
    }
    const std::uint32_t status = answers().status();
    if (status == 0) {
        *connection = answers().switchConnections.open();
    }
    return status;
}

std::uint32_t vsw_swSwitchGetBeacon(VswConnection connection, std::uint32_t* beacon)
{
    answers().switchConnections.check(connection);
    *beacon = answers().oneOf({VSW_BEACON_OFF, VSW_BEACON_ON, UINT32_MAX});
    return answers().status();
}

std::uint32_t vsw_Disconnect(VswConnection connection)
{
    answers().switchConnections.close(connection);
    return answers().status();
}

// The libraries of the fabric scan: the HBA API and the switch library.
#include "answers.h"

#include "core/hba_api.h"
#include "devlib/vswdll.h"

#include <bit>
#include <cstring>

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

} // namespace

HBA_STATUS HBA_LoadLibrary()
{
    answers().hbaApiLoaded = true;
    return answers().status();
}

HBA_STATUS HBA_FreeLibrary()
{
    answers().hbaApiLoaded = false;
    return answers().status();
}

HBA_UINT32 HBA_GetNumberOfAdapters()
{
    return answers().count();
}

HBA_STATUS HBA_GetAdapterName(HBA_UINT32, char* adaptername)
{
    constexpr std::size_t size = 256; // fixed by the standard
    answers().fill(adaptername, size, "example.varnel-0");
    return answers().status();
}

HBA_HANDLE HBA_OpenAdapter(char* adaptername)
{
    const bool found = std::strlen(adaptername) > 0 && answers().status() == HBA_STATUS_OK;
    return found ? answers().hbaApiAdapters.open() : HBA_HANDLE_INVALID;
}

void HBA_CloseAdapter(HBA_HANDLE handle)
{
    answers().hbaApiAdapters.close(handle);
}

HBA_STATUS HBA_GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* hbaattributes)
{
    answers().fill(hbaattributes, sizeof *hbaattributes);
    return statusFor(handle);
}

HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_PORTATTRIBUTES* portattributes)
{
    return answerPort(handle, portattributes);
}

HBA_STATUS HBA_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_UINT32,
                                           HBA_PORTATTRIBUTES* portattributes)
{
    return answerPort(handle, portattributes);
}

HBA_STATUS HBA_GetPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN, HBA_PORTATTRIBUTES* portattributes)
{
    return answerPort(handle, portattributes);
}

HBA_STATUS HBA_SendScsiInquiry(HBA_HANDLE handle, HBA_WWN, HBA_UINT64, HBA_UINT8, HBA_UINT32, void* pRspBuffer,
                               HBA_UINT32 RspBufferSize, void* pSenseBuffer, HBA_UINT32 SenseBufferSize)
{
    answers().fill(pRspBuffer, RspBufferSize, std::string(8, '\0') + "ACME    Array           1.0 ");
    answers().fill(pSenseBuffer, SenseBufferSize, "\x70\x00"s + answers().oneOf<char>({0, 5}));
    return statusFor(handle);
}

HBA_STATUS HBA_SendCTPassThru(HBA_HANDLE handle, void* pReqBuffer, HBA_UINT32, void* pRspBuffer,
                              HBA_UINT32 RspBufferSize)
{
    std::string response(16, '\0');
    response[8] = '\x80';
    response[9] = answers().oneIn(12) ? '\x01' : '\x02'; // reject, accept
    response += bigEndian(answers().count());
    response += ctEntries(static_cast<const std::uint8_t*>(pReqBuffer));
    answers().fill(pRspBuffer, RspBufferSize, response);
    return statusFor(handle);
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

#include "core/fabric_scan.h"

#include "core/core_log.h"
#include "core/coredb.h"
#include "core/library_call.h"
#include "core/preferences.h"
#include "core/undestroyed.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

namespace {

constexpr std::uint8_t portTypeE = 0x84; // FC-GS: a port that leads to another switch

/// As many as the device library can count. A larger number would only keep the inventory locked for hours.
constexpr HBA_UINT32 discoveredPortLimit = 0xFFFF;

Wwn NameOf(const HBA_WWN& name)
{
    return std::bit_cast<Wwn>(name);
}

std::string Plain(const Wwn& name)
{
    return HexText(name, HexStyle::plain);
}

/// Nothing, after a log line at that level, on a failure.
std::optional<std::string> AdapterName(HBA_UINT32 index, LogLevel failureLevel)
{
    std::array<char, 256> name{};
    if (CallLibrary(HBA_GetAdapterName, index, name.data()) != HBA_STATUS_OK) {
        CoreLog(failureLevel, "Unable to get the adapter name from the specified adapter number:  %d.\n", index);
        return std::nullopt;
    }
    return FieldText(name);
}

/// An open adapter of the HBA API; false, after a log line, if it could not be opened.
class HbaAdapter {
public:
    HbaAdapter(std::string name, HBA_UINT32 index) : m_handle(CallLibrary(HBA_OpenAdapter, name.data()))
    {
        if (!*this) {
            CoreLog(LogLevel::error, "Unable to open the specified adapter:  %s, number:  %d.\n", name.c_str(), index);
        }
    }
    HbaAdapter(const HbaAdapter&) = delete;
    HbaAdapter& operator=(const HbaAdapter&) = delete;
    ~HbaAdapter()
    {
        if (*this) {
            HBA_CloseAdapter(m_handle);
        }
    }

    explicit operator bool() const { return m_handle != HBA_HANDLE_INVALID; }
    HBA_HANDLE handle() const { return m_handle; }

    std::optional<std::string> serialNumber() const
    {
        HBA_ADAPTERATTRIBUTES attributes{};
        const bool read = CallLibrary(HBA_GetAdapterAttributes, m_handle, &attributes) == HBA_STATUS_OK;
        return read ? std::optional(FieldText(attributes.SerialNumber)) : std::nullopt;
    }

    std::optional<HBA_PORTATTRIBUTES> ownPort() const { return port(HBA_GetAdapterPortAttributes, 0U); }

    std::optional<HBA_PORTATTRIBUTES> discoveredPort(HBA_UINT32 index) const
    {
        return port(HBA_GetDiscoveredPortAttributes, 0U, index);
    }

    std::optional<HBA_PORTATTRIBUTES> portByName(const Wwn& name) const
    {
        return port(HBA_GetPortAttributesByWWN, std::bit_cast<HBA_WWN>(name));
    }

private:
    template <class Query, class... Arguments>
    std::optional<HBA_PORTATTRIBUTES> port(Query query, Arguments... arguments) const
    {
        HBA_PORTATTRIBUTES attributes{};
        const bool read = CallLibrary(query, m_handle, arguments..., &attributes) == HBA_STATUS_OK;
        return read ? std::optional(attributes) : std::nullopt;
    }

    HBA_HANDLE m_handle;
};

BeaconState AdapterBeacon(const Wwn& portWWN)
{
    const CoreDevice* device = CoreFindDeviceByPortWWN(portWWN);
    if (device == nullptr) {
        CoreLog(LogLevel::error, "Unable to Find an Adapter based on the WWN.");
        return BeaconState::undetermined;
    }
    if (device->beaconControl == KV_BEACON_ON) {
        return BeaconState::on;
    }
    return device->beaconControl == KV_BEACON_OFF ? BeaconState::off : BeaconState::undetermined;
}

void IdentifyThroughInventory(FabricAttachedPort& port)
{
    const Wwn* nodeWWN = port.nodeWWN != Wwn{} ? &port.nodeWWN : nullptr;
    if (const CoreTarget* target = CoreFindTargetAnywhere(nodeWWN, port.portWWN)) {
        port.deviceType = 0;
        port.nodeWWN = target->nodeWWN;
    }
}

void PrintReport(const FabricAttachedPort& port)
{
    constexpr const char* rule = "************************************************************";
    std::printf("%s\n\n", rule);
    std::printf("\t Device Type                  : %x \r\n ", port.deviceType);
    std::printf("\t DeviceTypeQualifier          : %x \r\n ", port.qualifier);
    std::printf("\t DeviceTypeModifier           : %x \r\n ", port.modifier);
    std::printf("\t Vendor Id                    : %s \r\n ", port.vendor.c_str());
    std::printf("\t Product Id                   : %s \r\n ", port.product.c_str());
    std::printf("\t Product Revision level       : %s \r\n ", port.revision.c_str());
    std::printf("%s\n", rule);
}

enum class FailureReport { printed, printedAndLogged };

/// Identifies the port by INQUIRY or, failing that, through the inventory.
FabricAttachedPort Inquire(const HbaAdapter& adapter, const HBA_PORTATTRIBUTES& attributes, FailureReport report)
{
    FabricAttachedPort port{NameOf(attributes.PortWWN), NameOf(attributes.NodeWWN)};
    std::array<std::uint8_t, 180> answer{};
    std::array<std::uint8_t, 162> sense{};
    const HBA_STATUS status =
        CallLibrary(HBA_SendScsiInquiry, adapter.handle(), attributes.PortWWN, HBA_UINT64{0}, HBA_UINT8{0}, 0U,
                    answer.data(), HBA_UINT32{sizeof answer}, sense.data(), HBA_UINT32{sizeof sense});

    if (status != HBA_STATUS_OK) {
        std::printf("\tHBA_SendScsiInquiry: Status Error %x.\n", status);
        if (report == FailureReport::printedAndLogged) {
            CoreLog(LogLevel::debug, "Unable to complete HBA_SendScsiInquiry for WWPN 0x%s  Type:  %d\n",
                    Plain(port.portWWN).c_str(), port.deviceType);
        }
        IdentifyThroughInventory(port);
    } else if (const int senseKey = sense[2] & 0x0F; senseKey != senseKeyNoSense) {
        std::printf("\t SenseKey value from SenseBuffer returned : %x \r\n ", senseKey);
        IdentifyThroughInventory(port);
    } else {
        ScsiInquiry inquiry;
        std::copy_n(answer.begin(), ScsiInquiry::size, inquiry.bytes.begin());
        port.deviceType = inquiry.deviceType();
        port.qualifier = inquiry.qualifier();
        port.modifier = inquiry.bytes[1] & 0xEF;
        port.vendor = inquiry.vendor();
        port.product = inquiry.product();
        port.revision = inquiry.revision();
        PrintReport(port);
    }
    return port;
}

/// Whether the host's adapter of that index is the port. The port takes its beacon state either way.
bool MatchHostAdapter(HBA_UINT32 index, FabricAttachedPort& port)
{
    const auto name = AdapterName(index, LogLevel::error);
    if (!name) {
        return false;
    }
    const HbaAdapter adapter(*name, index);
    if (!adapter) {
        return false;
    }
    const auto attributes = adapter.ownPort();
    if (!attributes) {
        CoreLog(LogLevel::error, "Unable to get adapter port attributes:  %s, number:  %d.\n", name->c_str(), index);
        return false;
    }
    const auto serialNumber = adapter.serialNumber();
    if (!serialNumber) {
        CoreLog(LogLevel::error, "Unable to get adapter attributes:  %s, number:  %d.\n", name->c_str(), index);
        return false;
    }

    port.beaconState = AdapterBeacon(NameOf(attributes->PortWWN));
    if (NameOf(attributes->PortWWN) != port.portWWN) {
        return false;
    }
    CoreLog(LogLevel::debug, "Got adapter serial number:  %s, number:  %d.\n", serialNumber->c_str(), index);
    CoreLog(LogLevel::debug, "For attached WWPN 0x%s\n", Plain(port.portWWN).c_str());
    port.serialNumber = *serialNumber;
    return true;
}

/// The fabric as one adapter's configuration server describes it.
class FabricWalk {
public:
    FabricWalk(const HbaAdapter& adapter, HBA_UINT32 adapterCount) : m_adapter(adapter), m_adapterCount(adapterCount) {}

    FabricElement element(const Wwn& name) const
    {
        const HBA_HANDLE handle = m_adapter.handle();
        FabricElement element{.name = name};
        element.elementType = GetInterconnectElementType(handle, name).value_or(0);
        element.domainId = GetInterconnectElementDomainID(handle, name).value_or(0);
        element.managementAddresses = GetInterconnectElementManagementAddressList(handle, name);
        if (!element.managementAddresses.empty()) {
            element.beaconState = ReadSwitchBeacon(element.managementAddresses.front());
        }
        for (const CtNameEntry& entry : GetInterconnectElementPortType(handle, name)) {
            element.ports.push_back(switchPort(entry));
            ++element.portCount;
        }
        return element;
    }

private:
    FabricPort switchPort(const CtNameEntry& entry) const
    {
        const HBA_HANDLE handle = m_adapter.handle();
        FabricPort port{
            .portWWN = entry.name, .moduleType = entry.moduleType, .txType = entry.txType, .portType = entry.portType};
        port.physicalPortNumber = GetInterconnectElementPhyscalPortNumber(handle, entry.name).value_or(0);
        if (const auto state = GetInterconnectElementPortState(handle, entry.name)) {
            port.portType = state->portType;
            port.portState = state->portState;
        }
        for (const CtNameEntry& attached : GetInterconnectElementAttachedPorts(handle, entry.name)) {
            FabricAttachedPort& added = port.attachedPorts.emplace_back(attachedPort(attached.name));
            if (added.deviceType == fabricTypeUnknown && port.portType != portTypeE) {
                lookAmongHostAdapters(added);
            }
        }
        return port;
    }

    FabricAttachedPort attachedPort(const Wwn& name) const
    {
        if (const auto attributes = m_adapter.portByName(name)) {
            return Inquire(m_adapter, *attributes, FailureReport::printedAndLogged);
        }
        FabricAttachedPort port{name};
        CoreLog(LogLevel::debug, "Unable to find port attributes for WWPN 0x%s  Type:  %d\n", Plain(name).c_str(),
                port.deviceType);
        IdentifyThroughInventory(port);
        return port;
    }

    void lookAmongHostAdapters(FabricAttachedPort& port) const
    {
        for (HBA_UINT32 index = 0; index < m_adapterCount; ++index) {
            if (MatchHostAdapter(index, port)) {
                return;
            }
        }
    }

    const HbaAdapter& m_adapter;
    HBA_UINT32 m_adapterCount;
};

/// Without a configuration server, all that is known is the adapter and the ports that it has discovered.
FabricElement WalkAdapterOnly(const HbaAdapter& adapter)
{
    FabricElement element{
        .elementType = fabricTypeUnknown, .portCount = 1, .serialNumber = adapter.serialNumber().value_or("")};
    const auto own = adapter.ownPort();
    if (!own) {
        return element;
    }
    element.beaconState = AdapterBeacon(NameOf(own->PortWWN));

    FabricPort& port = element.ports.emplace_back();
    port.nodeWWN = NameOf(own->NodeWWN);
    port.portWWN = NameOf(own->PortWWN);
    port.portType = static_cast<std::uint8_t>(own->PortType);
    port.portState = static_cast<std::uint8_t>(own->PortState);
    for (HBA_UINT32 index = 0; index < std::min(own->NumberofDiscoveredPorts, discoveredPortLimit); ++index) {
        if (const auto discovered = adapter.discoveredPort(index)) {
            port.attachedPorts.push_back(Inquire(adapter, *discovered, FailureReport::printed));
        }
    }
    return element;
}

std::vector<FabricElement> ScanThroughAdapter(HBA_UINT32 index, HBA_UINT32 adapterCount)
{
    const auto name = AdapterName(index, LogLevel::debug);
    if (name) {
        CoreLog(LogLevel::info, "Processing %s\r\n", name->c_str());
    }
    const HbaAdapter adapter(name.value_or(""), index);
    if (!adapter) {
        return {};
    }
    const auto list = GetInterconnectElementList(adapter.handle());
    if (!list) {
        return {WalkAdapterOnly(adapter)};
    }

    const FabricWalk walk(adapter, adapterCount);
    std::vector<FabricElement> elements;
    for (const CtNameEntry& entry : *list) {
        elements.push_back(walk.element(entry.name));
    }
    return elements;
}

void RebuildFabricDeviceList()
{
    FreeFabricDeviceList();
    std::printf("***Rebuilding Device List.\n");

    FabricDeviceList& table = GetFabricDeviceList();
    const HBA_UINT32 count = std::min(CallLibrary(HBA_GetNumberOfAdapters), static_cast<HBA_UINT32>(table.size()));
    if (count == 0) {
        std::printf("No Fibre Channel Adapters found \n");
    }
    for (HBA_UINT32 index = 0; index < count; ++index) {
        table[index] = ScanThroughAdapter(index, count);
    }
    std::fflush(stdout);
}

} // namespace

FabricDeviceList& GetFabricDeviceList()
{
    static Undestroyed<FabricDeviceList> g_fabricDeviceList;
    return g_fabricDeviceList.value;
}

void FreeFabricDeviceList()
{
    GetFabricDeviceList() = FabricDeviceList();
}

void RebuildFabricDeviceListIfEnabled()
{
    if (CoreIsFabricScanningEnabled()) {
        RebuildFabricDeviceList();
    }
}

#include "libraries/configuration_server.h"

namespace fabric {
namespace {

constexpr std::size_t preambleSize = 16;
constexpr std::uint16_t rejectCode = 0x8001;
constexpr std::uint16_t acceptCode = 0x8002;
constexpr std::uint8_t unableToPerform = 0x09;
constexpr std::uint8_t commandNotSupported = 0x0B;

/// The count is that of the whole list, whether or not the list fits.
template <class Item, class Write>
void writeList(Output out, const std::vector<Item>& items, std::size_t entrySize, Write write)
{
    out.bigEndian(16, 4, items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        write(items[i], out.from(20 + i * entrySize));
    }
}

void elementList(const Fabric& fabric, Output out)
{
    writeList(out, fabric.switches, 12, [](const Switch& element, Output entry) {
        entry.wwn(0, element.name);
        entry.byte(11, element.type);
    });
}

void elementType(const Switch& element, Output out)
{
    out.byte(19, element.type);
}

void domainId(const Switch& element, Output out)
{
    out.byte(17, element.domainId);
}

void managementAddresses(const Switch& element, Output out)
{
    writeList(out, element.managementAddresses, 256, [](const std::string& address, Output entry) {
        entry.byte(0, std::min<std::size_t>(address.size(), 255));
        entry.text(1, 255, address);
    });
}

void portList(const Switch& element, Output out)
{
    writeList(out, element.ports, 12, [](const SwitchPort& port, Output entry) {
        entry.wwn(0, port.portWWN);
        entry.bytes(9, std::array{port.moduleType, port.txType, port.type});
    });
}

void physicalPortNumber(const SwitchPort& port, Output out)
{
    out.bigEndian(16, 4, port.number);
}

void attachedPorts(const SwitchPort& port, Output out)
{
    writeList(out, port.attached, 12, [](std::uint64_t name, Output entry) { entry.wwn(0, name); });
}

void portState(const SwitchPort& port, Output out)
{
    out.byte(19, port.type);
    out.byte(23, port.state);
}

/// A query is about the whole fabric, a switch or a switch's port, and has the one function that fits.
struct Query {
    std::uint16_t code;
    const char* name;
    void (*aboutFabric)(const Fabric&, Output);
    void (*aboutSwitch)(const Switch&, Output);
    void (*aboutPort)(const SwitchPort&, Output);
};

constexpr Query queries[] = {
    {.code = 0x0101, .name = "ElementList", .aboutFabric = elementList},
    {.code = 0x0111, .name = "ElementType", .aboutSwitch = elementType},
    {.code = 0x0112, .name = "DomainId", .aboutSwitch = domainId},
    {.code = 0x0116, .name = "ManagementAddresses", .aboutSwitch = managementAddresses},
    {.code = 0x0118, .name = "PortList", .aboutSwitch = portList},
    {.code = 0x0122, .name = "PhysicalPortNumber", .aboutPort = physicalPortNumber},
    {.code = 0x0124, .name = "AttachedPorts", .aboutPort = attachedPorts},
    {.code = 0x0126, .name = "PortState", .aboutPort = portState},
};

/// Revision 1, the management service, its fabric configuration server.
constexpr std::array<std::uint8_t, 6> preambleStart{0x01, 0, 0, 0, 0xFA, 0x01};

const Query* queryOf(const Bytes& request)
{
    if (request.size() < preambleSize || !std::equal(preambleStart.begin(), preambleStart.end(), request.begin())) {
        return nullptr;
    }
    const auto* query = std::ranges::find(queries, readBigEndian(request.data(), 8, 2), &Query::code);
    return query != std::end(queries) ? query : nullptr;
}

std::optional<std::uint64_t> operandOf(const Bytes& request)
{
    return request.size() >= preambleSize + 8 ? std::optional(readWwn(request.data(), preambleSize)) : std::nullopt;
}

bool isAttached(const Fabric& fabric, const Port& adapter)
{
    for (const Switch& element : fabric.switches) {
        for (const SwitchPort& port : element.ports) {
            if (std::ranges::count(port.attached, adapter.portWWN) > 0) {
                return true;
            }
        }
    }
    return false;
}

/// False if the operand names nothing that the query can be about.
bool writePayload(const Fabric& fabric, const Query& query, std::optional<std::uint64_t> operand, Output out)
{
    if (query.aboutFabric != nullptr) {
        query.aboutFabric(fabric, out);
        return true;
    }
    for (const Switch& element : fabric.switches) {
        if (query.aboutSwitch != nullptr && element.name == operand) {
            query.aboutSwitch(element, out);
            return true;
        }
        for (const SwitchPort& port : element.ports) {
            if (query.aboutPort != nullptr && port.portWWN == operand) {
                query.aboutPort(port, out);
                return true;
            }
        }
    }
    return false;
}

/// Gives the reason code if the request is to be rejected.
std::optional<std::uint8_t> tryToAnswer(const Context& context, const Bytes& request, Output out)
{
    if (context.script != nullptr && context.script->reject) {
        return context.script->reject;
    }
    const Query* query = queryOf(request);
    if (query == nullptr) {
        return commandNotSupported;
    }
    if (!isAttached(context.fabric, *context.port) || !writePayload(context.fabric, *query, operandOf(request), out)) {
        return unableToPerform;
    }
    return std::nullopt;
}

} // namespace

Call describeCtRequest(Bytes request)
{
    Call call{.name = "HBA_SendCTPassThru", .target = operandOf(request)};
    if (const Query* query = queryOf(request)) {
        call.name.append("/").append(query->name);
    }
    call.request = std::move(request);
    return call;
}

void answerCtRequest(const Context& context, const Bytes& request, Output response)
{
    response.clear();
    const auto reason = tryToAnswer(context, request, response);
    response.bytes(0, preambleStart);
    response.bigEndian(8, 2, reason ? rejectCode : acceptCode);
    response.byte(13, reason.value_or(0));
}

} // namespace fabric

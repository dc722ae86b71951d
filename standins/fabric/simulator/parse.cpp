// The keys of fabric.json. Keep docs/fabric.md in step.
#include "simulator/json_reader.h"
#include "simulator/scripts.h"

#include <stdexcept>

namespace fabric {
namespace {

constexpr std::size_t wwnBytes = 8;
// Passed to hexKey by hand, because no integer type is three bytes wide and the size of the field
// would ask for too many digits.
constexpr std::size_t portIdBytes = 3;

// Takes either the finished image as one hexadecimal text, or an object from which vpdImage builds
// it. Keywords are passed on in the order of the file, which ordered_json keeps.
Bytes readVpd(const JsonNode& node)
{
    if (node.isText()) {
        return node.hexBytes();
    }
    std::string id;
    VpdKeywords keywords;
    for (const auto& [name, member] : node.members()) {
        // Comes before the keywords, because "id" has two letters as well and would be taken for
        // one.
        if (name == "id") {
            id = member.text();
        } else if (name.size() == 2 && member.text().size() <= 255) {
            // A VPD keyword has a single byte for its length, hence the limit of 255. A member
            // that isn't a text has already failed in text(), with that message.
            keywords.emplace_back(name, member.text());
        } else {
            member.fail("expected a keyword of two letters, with at most 255 bytes");
        }
    }
    return vpdImage(id, keywords);
}

// A set, so the order of the words and any repeats make no difference. An unknown word fails with
// the list of the known ones.
std::set<TargetList> readLists(const JsonNode& node)
{
    std::set<TargetList> lists;
    for (const JsonNode& element : node.elements()) {
        lists.insert(readChoice<TargetList>(element, {{"discovered", TargetList::discovered},
                                                      {"known", TargetList::known},
                                                      {"fabric", TargetList::fabric},
                                                      {"loop", TargetList::loop},
                                                      {"failover", TargetList::failover},
                                                      {"persistent", TargetList::persistent}}));
    }
    return lists;
}

// Here the order and any repeats are kept. Each name has to be a text of sixteen digits.
std::vector<std::uint64_t> readNames(const JsonNode& node)
{
    std::vector<std::uint64_t> names;
    for (const JsonNode& element : node.elements()) {
        names.push_back(element.hexNumber(wwnBytes));
    }
    return names;
}

// control.cpp checks call names too, but can't say where a bad one stands. From here the message
// carries the place, such as "scripts[0].call: no such call".
std::string readCallName(const JsonNode& node)
{
    if (!isCallName(node.text())) {
        node.fail("no such call");
    }
    return node.text();
}

// For a field whose form in the file differs from what `read` expects of its type, such as a list
// of names in hexadecimal. A mistake is reported by the reader, before the field is assigned.
template <class Value, class Result>
Key key(std::string_view name, Value& value, Result (*reader)(const JsonNode&))
{
    // The field is captured by reference, so a key must not outlive its struct. Those made here
    // are used up within one readObject.
    return {name, [&value, reader](const JsonNode& node) { value = reader(node); }};
}

} // namespace

// Structs are read from the inside out, Lun before Target before Port, because a specialisation
// has to be declared before its first use. Without one, the general `read` would stop the build at
// its static_assert.
template <>
void read(const JsonNode& node, Lun& value)
{
    // No key is required here. One that is left out keeps the value its field already had, and one
    // that isn't in the table is refused as unknown.
    readObject(node, {
                         key("number", value.number),
                         key("count", value.count),
                         key("deviceType", value.deviceType),
                         key("vendor", value.vendor),
                         key("product", value.product),
                         key("revision", value.revision),
                         key("id", value.id),
                         key("lastLba", value.lastLba),
                         key("blockSize", value.blockSize),
                         key("failoverByte", value.failoverByte),
                         hexKey("currentPath", value.currentPath),
                         key("ownPath", value.ownPath),
                     });
}

template <>
void read(const JsonNode& node, Target& value)
{
    // The two names have to be given, and everything else may be left out. The LUNs go through the
    // vector `read`, which calls the one for Lun on each element.
    readObject(node, {
                         required(hexKey("nodeWWN", value.nodeWWN)),
                         required(hexKey("portWWN", value.portWWN)),
                         hexKey("portId", value.portId, portIdBytes),
                         hexKey("flags", value.flags),
                         key("lists", value.lists, readLists),
                         key("luns", value.luns),
                     });
}

template <>
void read(const JsonNode& node, OptionRom& value)
{
    readObject(node, {key("firmware", value.firmware), key("efi", value.efi), key("fcode", value.fcode)});
}

template <>
void read(const JsonNode& node, Statistics& value)
{
    // These are written as plain numbers, not as hexadecimal texts. One too large for its field is
    // refused, not cut.
    readObject(node, {
                         key("lip", value.lip),
                         key("linkFailure", value.linkFailure),
                         key("lossOfSync", value.lossOfSync),
                         key("lossOfSignal", value.lossOfSignal),
                         key("protocolError", value.protocolError),
                         key("invalidWord", value.invalidWord),
                         key("crc", value.crc),
                     });
}

template <>
void read(const JsonNode& node, Feature& value)
{
    readObject(node, {key("code", value.code), key("value", value.value)});
}

template <>
void read(const JsonNode& node, Failover& value)
{
    // The type is spelled out because it can't be deduced from nested braces.
    value =
        readChoice<Failover>(node, {{"none", Failover::none}, {"target", Failover::target}, {"lun", Failover::lun}});
}

// The port's own world-wide name is more than a label: FabricFile finds the same port by it after
// a reread, and puts the events still queued there ahead of the file's.
template <>
void read(const JsonNode& node, Port& value)
{
    // hexKey takes the number of digits from the field's type unless told otherwise, so a 16-bit
    // field needs exactly four. Widening a field in the model therefore changes what the file has
    // to contain.
    readObject(node, {
                         required(hexKey("nodeWWN", value.nodeWWN)),
                         required(hexKey("portWWN", value.portWWN)),
                         hexKey("portId", value.portId, portIdBytes),
                         key("supported", value.supported),
                         key("model", value.model),
                         key("serial", value.serial),
                         key("hbaApiSerial", value.hbaApiSerial),
                         hexKey("pciDeviceId", value.pciDeviceId),
                         hexKey("subsystemDeviceId", value.subsystemDeviceId),
                         hexKey("subsystemVendorId", value.subsystemVendorId),
                         key("hwType", value.hwType),
                         key("driverVersion", value.driverVersion),
                         key("firmwareVersion", value.firmwareVersion),
                         key("biosVersion", value.biosVersion),
                         key("optionRom", value.optionRom),
                         key("vpd", value.vpd, readVpd),
                         key("state", value.state),
                         key("type", value.type),
                         key("speed", value.speed),
                         key("statistics", value.statistics),
                         hexKey("beaconControl", value.beaconControl),
                         key("lunsPerTarget", value.lunsPerTarget),
                         key("features", value.features),
                         key("failover", value.failover),
                         key("asyncEvents", value.asyncEvents),
                         key("events", value.events),
                         key("targets", value.targets),
                     });
}

template <>
void read(const JsonNode& node, SwitchPort& value)
{
    // The attached names need readNames, since the vector `read` would expect a plain number for
    // each.
    readObject(node, {
                         required(hexKey("portWWN", value.portWWN)),
                         key("number", value.number),
                         hexKey("moduleType", value.moduleType),
                         hexKey("txType", value.txType),
                         hexKey("type", value.type),
                         hexKey("state", value.state),
                         key("attached", value.attached, readNames),
                     });
}

template <>
void read(const JsonNode& node, Switch& value)
{
    // Switch::secret has no key, so a file that gives one is refused. It names a secretFile
    // instead, which is read at login and not here, so a missing one shows only when vsw_IPConnect
    // refuses.
    readObject(node, {
                         required(hexKey("name", value.name)),
                         key("type", value.type),
                         key("domainId", value.domainId),
                         key("managementAddresses", value.managementAddresses),
                         key("user", value.user),
                         key("secretFile", value.secretFile),
                         key("beacon", value.beacon),
                         key("ports", value.ports),
                     });
}

template <>
void read(const JsonNode& node, Sense& value)
{
    readObject(node, {hexKey("key", value.key), hexKey("asc", value.asc), hexKey("ascq", value.ascq)});
}

template <>
void read(const JsonNode& node, Patch& value)
{
    // The bytes are required, as a patch without them would have nothing to write.
    readObject(node, {key("offset", value.offset), required(key("bytes", value.bytes))});
}

template <>
void read(const JsonNode& node, Script& value)
{
    // Only the call is required. Its name goes through readCallName, so that a misspelt one is
    // refused instead of matching nothing.
    readObject(node, {
                         required(key("call", value.call, readCallName)),
                         key("port", value.port),
                         hexKey("target", value.target),
                         key("lun", value.lun),
                         key("mode", value.mode),
                         key("skip", value.skip),
                         key("times", value.times),
                         hexKey("status", value.status),
                         key("stillAnswers", value.stillAnswers),
                         key("sense", value.sense),
                         hexKey("reject", value.reject),
                         key("count", value.count),
                         key("answer", value.answer),
                     });
}

// Gives a whole fabric or throws std::invalid_argument, so a caller never sees half a file.
// FabricFile::refresh relies on this to keep the old fabric when the new file is bad.
Fabric parse(std::string_view json)
{
    Json document;
    try {
        // The library's exceptions have to be translated, because FabricFile::refresh catches
        // std::invalid_argument alone and others would pass through it.
        document = Json::parse(json);
    } catch (const Json::exception& mistake) {
        // Its text begins with the parser's own code for the mistake, in brackets.
        const std::string what = mistake.what();
        // Cuts up to the first space: "[json.exception.parse_error.101] parse error at" becomes
        // "parse error at". Without a space, find gives npos, npos + 1 is 0, and the text stays
        // whole.
        throw std::invalid_argument(what.substr(what.find(' ') + 1));
    }
    Fabric fabric;
    // The root has an empty place, so places begin with a key, as in "ports[0]". The nodes point
    // into `document`, which lives until the values have been copied out. An empty object is valid
    // and leaves the fabric at its defaults.
    readObject({document, ""}, {
                                   key("ports", fabric.ports),
                                   key("switches", fabric.switches),
                                   key("scripts", fabric.scripts),
                                   key("failoverParameters", fabric.failoverParameters),
                                   key("libraryVersion", fabric.libraryVersion),
                               });
    return fabric;
}

} // namespace fabric

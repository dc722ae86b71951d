/*
 * Turns CIM paths, instances, values and errors into short texts that tests can compare, and
 * builds the paths and property lists that tests send. A fixed table pairs each label with a full
 * object path, and lookups run both ways: from label to path for requests, and from path text back
 * to label for results. The fixture methods at the end query the server and pass what it returns
 * through the same conversions. Looking up an unknown label throws, while an unknown path comes
 * back as its own text, so a failed comparison shows what was received.
 */
#include "client.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

using namespace Pegasus;
using standin::toPegasus;
using standin::toStd;

namespace client {
namespace {

// Host and namespace part of a path, up to and including the colon before the class name. It is
// used both to build the table and to complete instance paths before they are looked up.
constexpr const char* location = "//192.0.2.7/root/varnel:";

// Labels and paths both serve as search keys and a search stops at the first match, so each must
// be unique in the table.
struct Known {
    std::string label;
    CIMObjectPath path;
};

// The keys must already be in object path syntax, with quoted values and commas between them,
// because they are pasted in unchanged. The other builders all end up here.
Known plain(const char* label, const std::string& shortClass, const std::string& keys)
{
    // The parentheses make the first addition one with a std::string; without them two character
    // pointers would be added, which does not compile. With "FCPort" the text continues after the
    // colon as Varnel_FC_FCPort, then a dot and the keys.
    return {label, toPegasus(location + ("Varnel_FC_" + shortClass) + "." + keys)};
}

// Derives the CreationClassName key from the same short class as the path, so the two cannot
// disagree.
Known created(const char* label, const std::string& shortClass, const std::string& keys)
{
    return plain(label, shortClass, keys + R"(,CreationClassName="Varnel_FC_)" + shortClass + '"');
}

// Adds the two keys that name the owning system, then lets created() add the object's own class.
// The system values have to match the "host" entry of the table.
Known hosted(const char* label, const std::string& shortClass, const std::string& keys)
{
    return created(label, shortClass,
                   keys + R"(,SystemCreationClassName="Varnel_FC_ComputerSystem",SystemName="192.0.2.7")");
}

Known nameSpace(const char* label, const std::string& name)
{
    // The raw string stops just after the opening quote of Name, so the name and the closing quote
    // are added separately.
    return hosted(
        label, "Namespace",
        R"(ObjectManagerCreationClassName="Varnel_FC_ObjectManager",ObjectManagerName="PG:127-0-0-1",Name=")" + name +
            '"');
}

Known extent(const char* label, const std::string& deviceId)
{
    return hosted(label, "StorageExtent", "DeviceID=\"" + deviceId + '"');
}

// Ports 1 and 2 are on card 1 and see the same array, which has two units. Port 3 is on card 2 and sees a tape drive.
const std::vector<Known>& example()
{
    // Built once, on the first call, and never changed, so iterators and references into it stay
    // valid. The order matters to labelsOfClass, which returns labels in table order. The array
    // endpoint is listed once although two ports see it, whereas targets and extents have the
    // port's name in their key and are listed per port: two ports times two units gives disk1a,
    // disk1b, disk2a and disk2b.
    static const std::vector<Known> known{
        created("host", "ComputerSystem", R"(Name="192.0.2.7")"),
        plain("product1", "Product",
              R"(Name="VK2462",IdentifyingNumber="ABC12345W",Vendor="Varnel Corporation",Version="9.1.2.11")"),
        plain("product2", "Product",
              R"(Name="VK2310",IdentifyingNumber="B52081",Vendor="Varnel Corporation",Version="9.1.2.11")"),
        created("card1", "PhysicalPackage", R"(Tag="ABC12345W")"),
        created("card2", "PhysicalPackage", R"(Tag="B52081")"),
        hosted("controller1", "PortController", R"(DeviceID="ABC12345W")"),
        hosted("controller2", "PortController", R"(DeviceID="B52081")"),
        hosted("port1", "FCPort", R"(DeviceID="ABC12345W_200000AABBCCDD01_210000AABBCCDD01")"),
        hosted("port2", "FCPort", R"(DeviceID="ABC12345W_200000AABBCCDD02_210000AABBCCDD02")"),
        hosted("port3", "FCPort", R"(DeviceID="B52081_200000AABBCCEE01_210000AABBCCEE01")"),
        plain("stats1", "FCPortStatistics", R"(InstanceID="200000AABBCCDD01_210000AABBCCDD01")"),
        plain("stats2", "FCPortStatistics", R"(InstanceID="200000AABBCCDD02_210000AABBCCDD02")"),
        plain("stats3", "FCPortStatistics", R"(InstanceID="200000AABBCCEE01_210000AABBCCEE01")"),
        plain("group1", "LogicalPortGroup", R"(InstanceID="192.0.2.7_ABC12345W_200000AABBCCDD01_210000AABBCCDD01")"),
        plain("group2", "LogicalPortGroup", R"(InstanceID="192.0.2.7_ABC12345W_200000AABBCCDD02_210000AABBCCDD02")"),
        plain("group3", "LogicalPortGroup", R"(InstanceID="192.0.2.7_B52081_200000AABBCCEE01_210000AABBCCEE01")"),
        hosted("scsi1", "SCSIProtocolController", R"(DeviceID="210000AABBCCDD01")"),
        hosted("scsi2", "SCSIProtocolController", R"(DeviceID="210000AABBCCDD02")"),
        hosted("scsi3", "SCSIProtocolController", R"(DeviceID="210000AABBCCEE01")"),
        plain("driver1", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD01_Driver")"),
        plain("firmware1", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD01_Firmware")"),
        plain("bios1", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD01_BIOS")"),
        plain("driver2", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD02_Driver")"),
        plain("firmware2", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD02_Firmware")"),
        plain("bios2", "SoftwareIdentity", R"(InstanceID="192.0.2.7_ABC12345W_210000AABBCCDD02_BIOS")"),
        plain("driver3", "SoftwareIdentity", R"(InstanceID="192.0.2.7_B52081_210000AABBCCEE01_Driver")"),
        plain("firmware3", "SoftwareIdentity", R"(InstanceID="192.0.2.7_B52081_210000AABBCCEE01_Firmware")"),
        plain("bios3", "SoftwareIdentity", R"(InstanceID="192.0.2.7_B52081_210000AABBCCEE01_BIOS")"),

        hosted("manager", "ObjectManager", R"(Name="PG:127-0-0-1")"),
        nameSpace("root", "root"),
        nameSpace("varnel", "root/varnel"),
        nameSpace("cimv2", "root/cimv2"),
        nameSpace("interop", "root/PG_InterOp"),
        nameSpace("internal", "root/PG_Internal"),
        hosted("cimXml", "CIMXMLCommMech", R"(Name="CIMXML Communications Mechanism")"),
        plain("hbaProfile", "RegisteredProfile", R"(InstanceID="Varnel_FCHBAProfile_192.0.2.7")"),
        plain("serverProfile", "RegisteredProfile", R"(InstanceID="Varnel_ServerProfile_192.0.2.7")"),
        plain("hdrProfile", "RegisteredProfile", R"(InstanceID="Varnel_HostDiscoveredResourcesProfile_192.0.2.7")"),
        plain("subProfile", "RegisteredSubProfile", R"(InstanceID="Varnel_FCInitiatorPortsSubProfile_192.0.2.7")"),
        hosted("filter", "IndicationFilter", R"(Name="SELECT * FROM Varnel_Indications")"),

        hosted("arrayEndpoint", "ProtocolEndpoint", R"(Name="5000AABB00000011_Target_SCSIOverFC")"),
        hosted("endpoint1", "ProtocolEndpoint", R"(Name="210000AABBCCDD01_HBA_SCSIOverFC")"),
        hosted("endpoint2", "ProtocolEndpoint", R"(Name="210000AABBCCDD02_HBA_SCSIOverFC")"),
        hosted("tapeEndpoint", "ProtocolEndpoint", R"(Name="5000AABB00000021_Target_SCSIOverFC")"),
        hosted("endpoint3", "ProtocolEndpoint", R"(Name="210000AABBCCEE01_HBA_SCSIOverFC")"),
        hosted("network1", "LogicalNetwork", R"(Name="210000AABBCCDD01")"),
        hosted("network2", "LogicalNetwork", R"(Name="210000AABBCCDD02")"),
        hosted("network3", "LogicalNetwork", R"(Name="210000AABBCCEE01")"),
        hosted("initiator1", "SCSIProtocolEndpointHBA", R"(Name="210000AABBCCDD01")"),
        hosted("initiator2", "SCSIProtocolEndpointHBA", R"(Name="210000AABBCCDD02")"),
        hosted("initiator3", "SCSIProtocolEndpointHBA", R"(Name="210000AABBCCEE01")"),
        hosted("target1", "SCSIProtocolEndpointTarget", R"(Name="210000AABBCCDD01_5000AABB00000011")"),
        hosted("target2", "SCSIProtocolEndpointTarget", R"(Name="210000AABBCCDD02_5000AABB00000011")"),
        hosted("target3", "SCSIProtocolEndpointTarget", R"(Name="210000AABBCCEE01_5000AABB00000021")"),
        extent("disk1a", "210000AABBCCDD01_5000AABB00000011_6000AABB000000100000000000000001_0"),
        extent("disk1b", "210000AABBCCDD01_5000AABB00000011_6000AABB000000100000000000000002_1"),
        extent("disk2a", "210000AABBCCDD02_5000AABB00000011_6000AABB000000100000000000000001_0"),
        extent("disk2b", "210000AABBCCDD02_5000AABB00000011_6000AABB000000100000000000000002_1"),
        extent("tape", "210000AABBCCEE01_5000AABB00000021_0000000000000000_0"), // only disks give an identifier
    };
    return known;
}

/// By text, since letter case counts here.
std::string labelOfText(const String& text)
{
    // The projection makes path text for each entry during the search, so both sides of the
    // comparison are printed by the same toString.
    const auto found = std::ranges::find(example(), text, [](const Known& each) { return each.path.toString(); });
    return found != example().end() ? found->label : toStd(text);
}

// Item must be the element type the value really holds, since get() does not convert between
// types. Two numbers 2 and 5 give "[2,5]".
template <class Item>
std::string arrayText(const CIMValue& value)
{
    Array<Item> items;
    value.get(items);
    std::string text = "[";
    for (Uint32 index = 0; index < items.size(); ++index) {
        text.append(index > 0 ? "," : "").append(toStd(CIMValue(items[index]).toString()));
    }
    // An empty array gets words of its own because "[]" is already the text of an array holding
    // one empty string.
    return items.size() > 0 ? text + "]" : "no items";
}

std::string textOf(const CIMValue& value)
{
    if (!value.isArray()) {
        return toStd(value.toString());
    }
    // Every array that does not hold strings is read as Uint16. A property with another element
    // type needs its own case here.
    return value.getType() == CIMTYPE_STRING ? arrayText<String>(value) : arrayText<Uint16>(value);
}

} // namespace

// Empty pieces in the middle are kept but a trailing separator adds none: with a comma, "a,,b"
// gives "a", "" and "b", while "a," gives only "a". Empty text gives no pieces.
Texts split(std::string_view text, char separator)
{
    Texts pieces;
    while (!text.empty()) {
        // When no separator is left, find returns npos, the largest value, and min turns that into
        // the rest of the text.
        const std::size_t length = std::min(text.find(separator), text.size());
        pieces.emplace_back(text.substr(0, length));
        // Skips the piece and its separator. The last piece may have no separator after it, and
        // removing more than the text holds would be undefined behaviour.
        text.remove_prefix(std::min(length + 1, text.size()));
    }
    return pieces;
}

// Throws on an unknown label, so a misspelt one stops the test instead of sending an empty path.
CIMObjectPath pathOf(std::string_view label)
{
    const auto found = std::ranges::find(example(), label, &Known::label);
    if (found == example().end()) {
        throw std::invalid_argument("no such label: " + std::string(label));
    }
    return found->path;
}

// Compares CIMName objects rather than text, so letter case is ignored here, unlike in
// labelOfText. A class without entries gives an empty list.
Texts labelsOfClass(const CIMName& className)
{
    Texts labels;
    for (const Known& known : example()) {
        if (known.path.getClassName() == className) {
            labels.push_back(known.label);
        }
    }
    return labels;
}

// Host, namespace and keys all take part in the match, so a path lacking any of them comes back as
// text instead of a label.
std::string labelOf(const CIMObjectPath& path)
{
    return labelOfText(path.toString());
}

// Keeps order and duplicates, so a test can notice an object that was returned twice.
Texts labelsOf(const standin::Server::Paths& paths)
{
    Texts labels;
    std::ranges::transform(paths, std::back_inserter(labels), labelOf);
    return labels;
}

Texts labelsOf(const standin::Server::Instances& instances)
{
    Texts labels;
    for (const CIMInstance& instance : instances) {
        // Instance paths are expected without host and namespace, so the prefix is put in front to
        // make them comparable with the table.
        labels.push_back(labelOfText(location + instance.getPath().toString()));
    }
    return labels;
}

// Replaces all bindings of one key by one binding per value. No values removes the key, two values
// bind it twice, and a key the path lacked is added, which lets tests build malformed paths. The
// path is taken by value, so the caller's object keeps its bindings.
CIMObjectPath rebound(CIMObjectPath path, const CIMName& key, const Texts& values)
{
    const Array<CIMKeyBinding> own = path.getKeyBindings();
    Array<CIMKeyBinding> bindings;
    for (Uint32 index = 0; index < own.size(); ++index) {
        if (own[index].getName() != key) {
            bindings.append(own[index]);
        }
    }
    for (const std::string& value : values) {
        // New bindings are always of string type, even if the one they replace was not.
        bindings.append(CIMKeyBinding(key, toPegasus(value), CIMKeyBinding::STRING));
    }
    path.setKeyBindings(bindings);
    return path;
}

Values valuesOf(const CIMInstance& instance)
{
    Values values;
    for (Uint32 index = 0; index < instance.getPropertyCount(); ++index) {
        // Null properties are left out, so a missing entry means either null or absent.
        if (const CIMConstProperty property = instance.getProperty(index); !property.getValue().isNull()) {
            values[toStd(property.getName())] = textOf(property.getValue());
        }
    }
    return values;
}

// Produces the same name-to-text form as valuesOf, which lets expectFetchable compare keys with
// properties directly.
Values keysOf(const CIMObjectPath& path)
{
    Values keys;
    const Array<CIMKeyBinding>& bindings = path.getKeyBindings();
    for (Uint32 index = 0; index < bindings.size(); ++index) {
        keys[toStd(bindings[index].getName())] = toStd(bindings[index].getValue());
    }
    return keys;
}

CIMPropertyList propertyList(const Texts& names)
{
    Array<CIMName> list;
    for (const std::string& name : names) {
        list.append(name.c_str());
    }
    // An empty list of names still makes a non-null property list, which asks for no properties; a
    // null list would ask for all of them.
    return CIMPropertyList(list);
}

// Success gives an empty string and a CIM error gives code, colon and message, so "not found"
// starts with "6:". Exceptions of other types pass through to the caller.
std::string errorOf(const std::function<void()>& request)
{
    try {
        request();
        return "";
    } catch (const CIMException& error) {
        return std::to_string(error.getCode()) + ":" + toStd(error.getMessage());
    }
}

Texts ClientTest::column(const CIMName& className, const std::string& property)
{
    Texts texts;
    for (const CIMInstance& instance : server().enumerateInstances(className)) {
        // The property must be non-null in each instance, because valuesOf drops nulls and at()
        // would then find no entry.
        texts.push_back(valuesOf(instance).at(property));
    }
    return texts;
}

std::vector<CIMName> ClientTest::servedClasses()
{
    std::vector<CIMName> names;
    for (const standin::ClassDefinition* served : server().repository().served(standin::ProviderType::instance)) {
        names.push_back(served->name);
    }
    // Guards tests that loop over the classes, which would pass without checking anything if the
    // list were empty. Adding or removing a served instance class means changing this number.
    // ASSERT_EQ cannot be used because the function returns a value.
    EXPECT_EQ(names.size(), 47U);
    return names;
}

// Checks that enumerating names, enumerating instances and fetching one instance agree. Both
// enumerations must use the same order, as entries are paired by index. A class without instances
// passes.
void ClientTest::expectFetchable(const CIMName& className)
{
    const auto paths = server().enumerateInstanceNames(className);
    const auto instances = server().enumerateInstances(className);
    // Has to stop here on a mismatch, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(paths.size(), instances.size()) << toStd(className);
    for (std::size_t index = 0; index < paths.size(); ++index) {
        SCOPED_TRACE(toStd(paths[index].toString()));
        // Through its text, as it would come back from a client.
        const CIMInstance fetched = server().getInstance(paths[index].toString());
        EXPECT_EQ(valuesOf(fetched), valuesOf(instances[index]));
        // Each key in the path must also be a property of the instance, with the same text.
        EXPECT_THAT(valuesOf(fetched), testing::IsSupersetOf(keysOf(paths[index])));
        // A fetched instance is expected to carry a path of just its class name, without host,
        // namespace or keys.
        EXPECT_EQ(toStd(fetched.getPath().toString()), toStd(paths[index].getClassName()));
    }
}

// Acts only through the properties file and makes no call on the server object.
void ClientTest::switchDiscoveredResourcesOff()
{
    support::writeFile("localvarnelhbasmis.properties", "HostDiscoveredResources=0\n");
}

} // namespace client

// Every association, walked in every way that a client can.
#include "client.h"
#include "support/bounded_wait.h"

#include <algorithm>
#include <set>

using namespace Pegasus;
using namespace client;
using standin::Filter;
using standin::toPegasus;
using standin::toStd;

namespace {

/// One end of an association. Lists are separated by blanks.
struct End {
    // Also the name of the reference key that points to this end, by which linkOf finds it in a
    // path or an instance.
    const char* role;
    const char* resultClasses; ///< under which associators gives this end's objects; "-" is none at all
    const char* joinKeys;      ///< those of an object at this end that associators reads
    const char* identityKeys;  ///< those that references reads

    /// Which of two bindings of a key counts for associators, associatorNames, references and referenceNames:
    /// the first, the last, or either.
    const char* binding = "LLLL";
};

// One row holds all that is needed to work out the answers of the four operations. The links say
// what belongs together, and the ends say which classes and keys open the way. The number and
// order of the ends must match the labels in each link, because sampleAt and linkOf go by
// position.
struct Association {
    const char* name;
    std::vector<End> ends;
    std::string links; ///< in the order of the example; each is the labels of its ends, joined by "-"
    // What an instance carries beyond the keys of its path. linksOf adds these to the keys before
    // it compares, so a property left out here makes the test fail.
    Values constants;

    /// The objects whose associators are not simply the other ends of their links.
    std::map<std::string, const char*> departures;
};

// Stands for every result class, and for none as well. It is compared by its text and must be the
// whole list, not one entry of it.
constexpr const char* any = "*";
constexpr const char* systems = "CIM_System CIM_ComputerSystem";
// The leading "-" means that the host is found without a result class too. Where it is absent, as
// in the line above, a client that names no class gets nothing from that end.
constexpr const char* anySystem = "- CIM_System CIM_ComputerSystem Varnel_FC_ComputerSystem";
constexpr const char* anyManager = "- CIM_ObjectManager Varnel_FC_ObjectManager";
constexpr const char* anyProfile = "- CIM_RegisteredProfile Varnel_FC_RegisteredProfile";

constexpr const char* hostKeys = "Name CreationClassName";
constexpr const char* systemKeys = "SystemName SystemCreationClassName";
// Devices and services differ in their last key only, DeviceID or Name. These are the keys that
// references compares, while associators often makes do with fewer.
constexpr const char* deviceKeys = "SystemName SystemCreationClassName CreationClassName DeviceID";
constexpr const char* serviceKeys = "SystemName SystemCreationClassName CreationClassName Name";

// For an end where all four operations read the same single key. The four letters of the binding
// follow the order of the operations given at End.
End byOneKey(const char* role, const char* key, const char* resultClasses = any, const char* binding = "LLLL")
{
    return {role, resultClasses, key, key, binding};
}

/// A software identity or a registration, where each of the one kind belongs with each of the other.
End unconditional(const char* role, const char* resultClass)
{
    return {role, resultClass, "", "InstanceID", "LLFL"};
}

// The registrations form the outer loop and the software the inner one, which is the order by the
// last end that ordered() also produces. With two labels a and b of software and the registrations
// x and y, the links are a-x b-x a-y b-y. The blank at the end does no harm to split.
std::string allSoftwareWith(const char* registrations)
{
    std::string links;
    for (const std::string& registration : split(registrations)) {
        for (const std::string& software : labelsOfClass("Varnel_FC_SoftwareIdentity")) {
            links.append(software).append("-").append(registration).append(" ");
        }
    }
    return links;
}

// The table is built at the first call and kept, so references to its rows stay good for the whole
// run. Rows are copied where a test needs them in another order.
const std::vector<Association>& associations()
{
    const End hostOfDevice{"GroupComponent", systems, hostKeys, hostKeys};
    const End hostOfEndpoint = byOneKey("Antecedent", "Name", systems);
    // Joined by the host's name alone, while references wants all four keys of the endpoint. An
    // endpoint path without its own Name therefore still leads to the host.
    const End hostedEndpoint{"Dependent", "CIM_SCSIProtocolEndpoint", "SystemName", serviceKeys};
    // With "E" for each operation, the profile is recognised whichever of two bindings holds the
    // right value.
    const End conformantStandard = byOneKey("ConformantStandard", "InstanceID", anyProfile, "EEEE");

    static const std::vector<Association> table{
        {"Assoc_ComputerSystem_PortController",
         {hostOfDevice, {"PartComponent", "CIM_PortController", systemKeys, deviceKeys}},
         "host-controller1 host-controller2"},
        {"Assoc_ComputerSystem_SCSIProtocolController",
         {hostOfDevice, {"PartComponent", "CIM_SCSIProtocolController", systemKeys, deviceKeys}},
         "host-scsi1 host-scsi2 host-scsi3"},
        {"Assoc_ComputerSystem_FCPort",
         {hostOfDevice, {"PartComponent", "CIM_FCPort", systemKeys, deviceKeys}},
         "host-port1 host-port2 host-port3"},
        {"Assoc_ComputerSystem_LogicalPortGroup",
         {{"Antecedent", "- CIM_System", "Name", hostKeys},
          byOneKey("Dependent", "InstanceID", "- CIM_LogicalPortGroup")},
         "host-group1 host-group2 host-group3"},
        {"Assoc_ComputerSystem_SoftwareIdentity",
         {{"System", "- CIM_System", "Name", hostKeys},
          byOneKey("InstalledSoftware", "InstanceID", "- CIM_SoftwareIdentity")},
         "host-driver1 host-driver2 host-driver3"},
        {"Assoc_SoftwareIdentity_PortController",
         {byOneKey("Antecedent", "InstanceID", "CIM_SoftwareIdentity", "LFLL"),
          {"Dependent", "CIM_PortController", "DeviceID", deviceKeys}},
         "driver1-controller1 firmware1-controller1 bios1-controller1 driver2-controller1 firmware2-controller1 "
         "bios2-controller1 driver3-controller2 firmware3-controller2 bios3-controller2",
         {{"UpgradeCondition", "3"}}},
        {"Assoc_PhysicalPackage_PortController",
         {byOneKey("Antecedent", "Tag"), {"Dependent", any, "DeviceID", deviceKeys}},
         "card1-controller1 card2-controller2"},
        {"Assoc_PortController_FCPort",
         {byOneKey("Antecedent", "DeviceID"), byOneKey("Dependent", "DeviceID")},
         "controller1-port1 controller1-port2 controller2-port3",
         {{"AccessMode", "2"}}},
        {"Assoc_SCSIProtocolController_FCPort",
         {byOneKey("Antecedent", "DeviceID"), byOneKey("Dependent", "DeviceID")},
         "scsi1-port1 scsi2-port2 scsi3-port3",
         {{"AccessMode", "2"}}},
        {"Assoc_LogicalPortGroup_FCPort",
         {byOneKey("Collection", "InstanceID"), byOneKey("Member", "DeviceID")},
         "group1-port1 group2-port2 group3-port3"},
        {"Assoc_FCPort_FCPortStatistics",
         {byOneKey("ManagedElement", "DeviceID"), byOneKey("Stats", "InstanceID")},
         "port1-stats1 port2-stats2 port3-stats3"},
        {"Assoc_Product_PhysicalPackage",
         {byOneKey("GroupComponent", "IdentifyingNumber"), byOneKey("PartComponent", "Tag")},
         "product1-card1 product2-card2"},

        {"Assoc_ComputerSystem_ObjectManager",
         {{"Antecedent", "- CIM_System", hostKeys, hostKeys},
          {"Dependent", "- CIM_ObjectManager", systemKeys, serviceKeys}},
         "host-manager"},
        {"Assoc_ObjectManager_Namespace",
         {byOneKey("Antecedent", "Name", anyManager),
          {"Dependent", "- CIM_Namespace Varnel_FC_Namespace", "ObjectManagerName", "ObjectManagerName Name"}},
         "manager-root manager-varnel manager-cimv2 manager-interop manager-internal"},
        {"Assoc_ObjectManager_CommMech",
         {byOneKey("Antecedent", "SystemName", anyManager),
          byOneKey("Dependent", "SystemName", "- CIM_CIMXMLCommunicationMechanism Varnel_FC_CIMXMLCommMech")},
         "manager-cimXml"},
        {"Assoc_ComputerSystem_CommMech",
         {{"Antecedent", systems, hostKeys, hostKeys},
          {"Dependent", "CIM_CIMXMLCommunicationMechanism", systemKeys, serviceKeys}},
         "host-cimXml"},

        // No key of the element is read, so one that does not exist conforms to the profile too.
        {"Assoc_RegisteredProfile_ComputerSystem",
         {conformantStandard, {"ManagedElement", anySystem, "", ""}},
         "hbaProfile-host"},
        {"Assoc_RegisteredProfile_ObjectManager",
         {conformantStandard, {"ManagedElement", anyManager, "", ""}},
         "serverProfile-manager"},

        {"Assoc_RegisteredProfile_RegisteredSubProfile",
         {byOneKey("Antecedent", "InstanceID", anyProfile, "FFFF"),
          byOneKey("Dependent", "InstanceID", "- CIM_RegisteredSubProfile Varnel_FC_RegisteredSubProfile", "FLLL")},
         "hbaProfile-subProfile"},
        {"Assoc_SoftwareIdentity_RegisteredProfile",
         {unconditional("Antecedent", "CIM_SoftwareIdentity"), unconditional("Dependent", "CIM_RegisteredProfile")},
         allSoftwareWith("hbaProfile serverProfile hdrProfile")},
        {"Assoc_SoftwareIdentity_RegisteredSubProfile",
         {unconditional("Antecedent", "CIM_SoftwareIdentity"), unconditional("Dependent", "CIM_RegisteredSubProfile")},
         allSoftwareWith("subProfile")},

        {"Assoc_FCPort_ProtocolEndpoint",
         {byOneKey("Antecedent", "DeviceID"), {"Dependent", any, "Name", serviceKeys}},
         "port1-endpoint1 port2-endpoint2 port3-endpoint3"},
        {"Assoc_FCPort_SCSIProtocolEndpointHBA",
         {byOneKey("Antecedent", "DeviceID", "- CIM_FCPort"),
          {"Dependent", "- CIM_SCSIProtocolEndpoint", "Name", serviceKeys}},
         "port1-initiator1 port2-initiator2 port3-initiator3"},
        {"Assoc_ComputerSystem_SCSIProtocolEndpointHBA",
         {hostOfEndpoint, hostedEndpoint},
         "host-initiator1 host-initiator2 host-initiator3"},
        {"Assoc_ComputerSystem_SCSIProtocolEndpointTarget",
         {hostOfEndpoint, hostedEndpoint},
         "host-target1 host-target2 host-target3"},
        {"Assoc_ComputerSystem_StorageExtent",
         {{"GroupComponent", anySystem, hostKeys, hostKeys},
          {"PartComponent", "- CIM_StorageExtent Varnel_FC_StorageExtent", systemKeys, deviceKeys}},
         "host-disk1a host-disk1b host-disk2a host-disk2b host-tape"},

        // The triples cross the two ports that see the array, while associators joins end to end.
        {"Assoc_HBA_Target_LUN",
         {byOneKey("Initiator", "Name", any, "LFFF"), byOneKey("Target", "Name", any, "LFFF"),
          byOneKey("LogicalUnit", "DeviceID", any, "LFFF")},
         "initiator1-target1-disk1a initiator1-target2-disk1a initiator1-target1-disk1b initiator1-target2-disk1b "
         "initiator2-target1-disk2a initiator2-target2-disk2a initiator2-target1-disk2b initiator2-target2-disk2b "
         "initiator3-target3-tape",
         {},
         {{"initiator1", "target1 disk1a disk1b"},
          {"initiator2", "target2 disk2a disk2b"},
          {"target1", "initiator1 disk1a disk1b disk2a disk2b"},
          {"target2", "initiator2 disk1a disk1b disk2a disk2b"}}},
    };
    return table;
}

// The name must be in the table, for the result of the search is dereferenced as it is. A
// string_view on one side makes this a comparison of text and not of pointers.
const Association& associationNamed(std::string_view name)
{
    return *std::ranges::find(associations(), name, &Association::name);
}

bool has(const Texts& texts, const std::string& text)
{
    return std::ranges::find(texts, text) != texts.end();
}

/// The object at that end of the first link.
CIMObjectPath sampleAt(const Association& association, std::size_t end)
{
    // For Assoc_PortController_FCPort, end 0 gives controller1 and end 1 gives port1. Each row
    // needs at least one link for this, and an end beyond the last label throws.
    return pathOf(split(split(association.links).front(), '-').at(end));
}

/// Lets a traversal from that end through.
Filter filterFrom(const Association& association, std::size_t end)
{
    // The result class belongs to the far end, so its list is the one to read, and its first entry
    // will do. From the host of Assoc_ComputerSystem_FCPort that is CIM_FCPort, from a port it is
    // CIM_System. Both "-" and "*" become a null name, which asks for no class in particular. With
    // three ends, the second and third look to the first.
    const std::string first = split(association.ends[end == 0 ? 1 : 0].resultClasses).front();
    return {association.name, first == "-" || first == any ? CIMName() : CIMName(first.c_str())};
}

/// What an object leads to.
struct Neighbours {
    // The objects are the answer expected of associators and associatorNames, the links that of
    // references and referenceNames.
    Texts objects;
    Texts links;
};

// Collects the links in which the label occurs, and the other labels in them. From controller1,
// the links controller1-port1 and controller1-port2 give the objects port1 and port2. A label in
// no link gives two empty lists, which is a valid expectation and not an error.
Neighbours expectedOf(const Association& association, const std::string& label)
{
    Neighbours expected;
    for (const std::string& link : split(association.links)) {
        const Texts ends = split(link, '-');
        if (has(ends, label)) {
            expected.links.push_back(link);
            // An object reached by several links is listed once, at its first place. The links
            // themselves are all kept.
            std::ranges::copy_if(ends, std::back_inserter(expected.objects), [&](const std::string& other) {
                return other != label && !has(expected.objects, other);
            });
        }
    }
    // Only the objects are replaced. By its links initiator1 would also lead to target2, but
    // associators is expected to give target1, disk1a and disk1b. The links that references gives
    // still include those with target2.
    if (const auto departure = association.departures.find(label); departure != association.departures.end()) {
        expected.objects = split(departure->second);
    }
    return expected;
}

// The order is the same as in walk, so that the two results can be compared as a whole: first the
// two operations that give objects, then the two that give links.
std::vector<Texts> answersOf(const Neighbours& neighbours)
{
    return {neighbours.objects, neighbours.objects, neighbours.links, neighbours.links};
}

// Turns the references back into a link such as controller1-port1. It goes by the order of the
// ends in the row, whatever the order of the keys, and throws if a role is absent.
std::string linkOf(const Association& association, const Values& references)
{
    std::string link;
    for (const End& end : association.ends) {
        link.append(link.empty() ? "" : "-").append(labelOf(toPegasus(references.at(end.role))));
    }
    return link;
}

Texts linksOf(const Association& association, const standin::Server::Paths& paths)
{
    Texts links;
    for (const CIMObjectPath& path : paths) {
        // Paths must come complete, with host and namespace. A wrong one is reported, but the link
        // is still collected, so that the comparison of the lists can show more.
        EXPECT_THAT(toStd(path.toString()),
                    testing::StartsWith(std::string("//192.0.2.7/root/varnel:") + association.name + "."));
        links.push_back(linkOf(association, keysOf(path)));
    }
    return links;
}

/// `location` is what each instance's path must have ahead of its class.
Texts linksOf(const Association& association, const standin::Server::Instances& instances, const std::string& location)
{
    Texts links;
    for (const CIMInstance& instance : instances) {
        EXPECT_THAT(toStd(instance.getPath().toString()), testing::StartsWith(location + association.name + "."));
        // An instance must have exactly the keys of its path and the row's constants, with equal
        // values. One property too many fails as much as one too few.
        Values expected = keysOf(instance.getPath());
        expected.insert(association.constants.begin(), association.constants.end());
        EXPECT_EQ(valuesOf(instance), expected);
        links.push_back(linkOf(association, expected));
    }
    return links;
}

class Associations : public ClientTest {
protected:
    /// The answers of associators, associatorNames, references and referenceNames.
    std::vector<Texts> walk(const Association& association, std::size_t end, const CIMObjectPath& object)
    {
        // The two pairs of operations name the association in different fields: associators takes
        // it as the association class and needs a result class beside it, while for references the
        // association is itself the result class.
        const Filter filter = filterFrom(association, end);
        const Filter byAssociation{.resultClass = association.name};
        return {labelsOf(server().associators(object, filter)), labelsOf(server().associatorNames(object, filter)),
                linksOf(association, server().references(object, byAssociation), "//192.0.2.7/root/varnel:"),
                linksOf(association, server().referenceNames(object, byAssociation))};
    }

    /// Starts the provider, and runs the check for each end of each association.
    void forEachEnd(const std::function<void(const Association&, std::size_t end)>& check)
    {
        // Tests that use this must not start the provider themselves, and any change to the fabric
        // has to come before the call.
        start();
        for (const Association& association : associations()) {
            for (std::size_t end = 0; end < association.ends.size(); ++end) {
                support::nextStep();
                SCOPED_TRACE(std::string(association.name) + " from " + association.ends[end].role);
                check(association, end);
            }
        }
    }

    /// The association with its links in the order in which they must come: by the place of their last end among
    /// the objects of its class, as an enumeration gives them, then by that of the end before, and so on.
    Association ordered(Association association)
    {
        // The position of a label in the enumeration of its class. Each class is enumerated once
        // and its order kept for the rest of the test, so the adapters must not change after the
        // first use. A label that the enumeration does not give gets the place behind the last.
        const auto place = [this](const std::string& label) {
            const CIMName className = pathOf(label).getClassName();
            if (!m_order.contains(toStd(className))) {
                m_order[toStd(className)] = labelsOf(server().enumerateInstanceNames(className));
            }
            const Texts& order = m_order[toStd(className)];
            return std::ranges::find(order, label) - order.begin();
        };
        const auto placesOf = [&](const std::string& link) {
            std::vector<std::ptrdiff_t> places;
            std::ranges::transform(split(link, '-'), std::back_inserter(places), place);
            // Turned round, so that comparing the lists compares the last ends first. If the ports
            // come as port1 port3 port2, then controller1-port1 controller1-port2
            // controller2-port3 becomes controller1-port1 controller2-port3 controller1-port2.
            std::ranges::reverse(places);
            return places;
        };
        Texts links = split(association.links);
        std::ranges::stable_sort(links, {}, placesOf);
        // The row came in by value, so writing the sorted links back leaves the table itself
        // untouched.
        association.links.clear();
        for (const std::string& link : links) {
            association.links.append(link).append(" ");
        }
        return association;
    }

    /// Walks every association from every end of it, and enumerates and fetches every class.
    void expectAgreement()
    {
        std::set<std::string> names;
        for (const Association& table : associations()) {
            support::nextStep();
            const Association association = ordered(table);
            for (std::size_t end = 0; end < association.ends.size(); ++end) {
                SCOPED_TRACE(std::string(association.name) + " from " + association.ends[end].role);
                // All objects of the class are tried, not only those in a link.
                // Assoc_ComputerSystem_SoftwareIdentity links drivers only, so firmware1 must lead
                // to nothing there.
                for (const std::string& label : labelsOfClass(sampleAt(association, end).getClassName())) {
                    EXPECT_EQ(walk(association, end, pathOf(label)), answersOf(expectedOf(association, label)))
                        << label;
                }
            }
            names.insert(association.name);
            // Lists are compared with their order, here and in the walks above. That is why the
            // row was sorted first.
            EXPECT_EQ(linksOf(association, server().enumerateInstanceNames(association.name)),
                      split(association.links));
            // The paths of enumerated instances are expected to begin with the class, without host
            // or namespace, unlike those from references.
            EXPECT_EQ(linksOf(association, server().enumerateInstances(association.name), ""),
                      split(association.links));
        }
        // A set, so a row entered twice would not make up for one left out.
        EXPECT_EQ(names.size(), 27U);

        for (const CIMName& className : servedClasses()) {
            support::nextStep();
            expectFetchable(className);
        }
    }

    // Both operations must agree before the answer is handed on, so a caller's single comparison
    // covers associators as well as associatorNames.
    Texts associated(const CIMObjectPath& object, const Filter& filter)
    {
        Texts names = labelsOf(server().associatorNames(object, filter));
        EXPECT_EQ(labelsOf(server().associators(object, filter)), names);
        return names;
    }

private:
    /// The labels of each class, in the order of an enumeration.
    std::map<std::string, Texts> m_order;
};

} // namespace

TEST_F(Associations, AgreeFromEveryEndInEveryOperation)
{
    start();
    expectAgreement();
}

// On the example, whose cards are contiguous, an association ordered by its first end gives the same answers.
TEST_F(Associations, AgreeWhenTheCardsOfThePortsAreInterleaved)
{
    // The first card has the first two ports of the example. After the swap the port of the other
    // card stands between them, and an order by controller is no longer one by port.
    fabric::change([](fabric::Fabric& example) { std::swap(example.ports[1], example.ports[2]); });
    start();
    // Makes sure that the swap took effect. Otherwise this test would only repeat the one before.
    ASSERT_EQ(labelsOf(server().enumerateInstanceNames("Varnel_FC_FCPort")), split("port1 port3 port2"));
    expectAgreement();
}

TEST_F(Associations, ReadOnlyTheirOwnKeysOfAnObject)
{
    forEachEnd([this](const Association& association, std::size_t end) {
        const End& own = association.ends[end];
        const CIMObjectPath object = sampleAt(association, end);
        const std::vector<Texts> full = answersOf(expectedOf(association, labelOf(object)));

        // Each key of the sample is spoilt in three ways while the others stay as they are. Keys
        // that the row does not list are tried as well, and spoiling them must change nothing.
        for (const auto& binding : keysOf(object)) {
            const std::string& key = binding.first;
            // The second argument holds the letters of those bindings that still find the right
            // value. An operation loses its answer only if it reads the key and its own letter is
            // not among them.
            const auto expectAnswers = [&](const Texts& values, std::string_view bindingsThatHit) {
                std::vector<Texts> expected = full;
                for (std::size_t operation = 0; operation < expected.size(); ++operation) {
                    // Operations 0 and 1 are associators and associatorNames, which read the join
                    // keys. The other two read the identity keys.
                    if (has(split(operation < 2 ? own.joinKeys : own.identityKeys), key) &&
                        bindingsThatHit.find(own.binding[operation]) == std::string_view::npos) {
                        expected[operation].clear();
                    }
                }
                EXPECT_EQ(walk(association, end, rebound(object, key.c_str(), values)), expected)
                    << key << " = " << testing::PrintToString(values);
            };
            // Without any binding, each operation that reads the key comes back empty.
            expectAnswers({}, "");
            // The right value comes first, so only "F" and "E" hit. For the software end marked
            // "LFLL", associatorNames alone keeps its answer. With the values the other way round,
            // in the next line, it is the only one to lose it.
            expectAnswers({binding.second, "other"}, "FE");
            expectAnswers({"other", binding.second}, "LE");
        }
    });
}

TEST_F(Associations, IgnoreLetterCaseExceptInTheWordsOfARegistration)
{
    // What changes when a path is written in small letters, by association and label. In these
    // four cases associators and associatorNames find nothing, while the link still comes from
    // references and referenceNames. All other ends must answer as usual.
    const std::map<std::string, Neighbours> departures{
        // Its class name in small letters, a path passes for that of the element.
        {"Assoc_RegisteredProfile_ComputerSystem hbaProfile", {{}, {"hbaProfile-host"}}},
        {"Assoc_RegisteredProfile_ObjectManager serverProfile", {{}, {"serverProfile-manager"}}},
        {"Assoc_RegisteredProfile_RegisteredSubProfile hbaProfile", {{}, {"hbaProfile-subProfile"}}},
        {"Assoc_RegisteredProfile_RegisteredSubProfile subProfile", {{}, {"hbaProfile-subProfile"}}},
    };
    forEachEnd([&](const Association& association, std::size_t end) {
        const std::string label = labelOf(sampleAt(association, end));
        // The whole text is lowered: class, key names and values. It is parsed into a path again
        // when it is handed to walk.
        String small = pathOf(label).toString();
        small.toLower();
        const auto departure = departures.find(std::string(association.name) + " " + label);
        EXPECT_EQ(walk(association, end, small),
                  answersOf(departure != departures.end() ? departure->second : expectedOf(association, label)));
    });
}

TEST_F(Associations, AnswerOnlyToTheirRolesAndResultClasses)
{
    forEachEnd([this](const Association& association, std::size_t end) {
        const std::size_t farEnd = end == 0 ? 1 : 0;
        const End& far = association.ends[farEnd];
        const CIMObjectPath object = sampleAt(association, end);
        const Neighbours expected = expectedOf(association, labelOf(object));

        // Every class that either end is, and none.
        std::set<std::string> resultClasses{"-"};
        // Climbs from the class of each end through its superclasses to the root. Classes of the
        // object's own end are thus tried as well, and they must give nothing unless the far end
        // lists them.
        for (const std::size_t each : {end, farEnd}) {
            for (const auto* definition = server().repository().find(sampleAt(association, each).getClassName());
                 definition != nullptr; definition = definition->superClass) {
                resultClasses.insert(toStd(definition->name));
            }
        }
        for (const std::string& name : resultClasses) {
            // The row's list is complete in both directions: a class on it must give all the
            // objects, and one that is not on it must give none.
            const bool accepted = std::string_view(far.resultClasses) == any || has(split(far.resultClasses), name);
            EXPECT_EQ(associated(object, {association.name, name == "-" ? CIMName() : CIMName(name.c_str())}),
                      accepted ? expected.objects : Texts())
                << name;
        }

        String role = association.ends[end].role;
        String resultRole = far.role;
        // Role names are passed in small letters from here on, so the accepted case also shows
        // that their case does not count.
        role.toLower();
        resultRole.toLower();
        const CIMName resultClass = filterFrom(association, end).resultClass;
        // With two ends, a role that belongs to the other side shuts the object out. The
        // association with three ends is expected to give its objects whatever the roles say.
        const Texts refused = association.ends.size() == 3 ? expected.objects : Texts();
        EXPECT_EQ(associated(object, {association.name, resultClass, role, resultRole}), expected.objects);
        // Here the object is said to play the far role. In the next line the results are asked to
        // play the object's own. Either one is enough for a refusal.
        EXPECT_EQ(associated(object, {association.name, resultClass, resultRole, ""}), refused);
        EXPECT_EQ(associated(object, {association.name, resultClass, "", role}), refused);

        // For references the role has no effect: even the wrong one must bring all the links.
        const Filter wrongRole{.resultClass = association.name, .role = resultRole};
        EXPECT_EQ(linksOf(association, server().referenceNames(object, wrongRole)), expected.links) << "not examined";
    });
}

TEST_F(Associations, AreFetchedByTheClassAndKeysOfEachReference)
{
    start();
    // Builds the path of a link from the text of its two references. Each argument is split at
    // blanks: two paths give two bindings of the key, and an empty text gives none. The result is
    // the link or the error, since one of the two is empty.
    const auto fetch = [this](const std::string& card, const std::string& controller) {
        const CIMObjectPath bare("", {}, "Assoc_PhysicalPackage_PortController", {});
        const CIMObjectPath path = rebound(rebound(bare, "antecedent", split(card)), "Dependent", split(controller));
        std::string link;
        const std::string error = errorOf([&] {
            link =
                linkOf(associationNamed("Assoc_PhysicalPackage_PortController"), valuesOf(server().getInstance(path)));
        });
        return link + error;
    };
    const std::string card1 = toStd(pathOf("card1").toString());
    // Class name and tag are in small letters, and it must be found all the same.
    const std::string card2 = R"(varnel_fc_physicalpackage.CreationClassName="Varnel_FC_PhysicalPackage",Tag="b52081")";
    const std::string controller2 = toStd(pathOf("controller2").toString());

    EXPECT_EQ(fetch(card2, controller2), "card2-controller2");
    // Host and namespace inside a reference do not count, even if they name another place.
    EXPECT_EQ(fetch("//elsewhere:5988/some/other:" + card2, controller2), "card2-controller2");
    // Of two bindings the last decides: card1 comes first and is passed over.
    EXPECT_EQ(fetch(card1 + " " + card2, controller2), "card2-controller2");
    // Both objects exist but no link joins them, so the pair is not found.
    EXPECT_EQ(fetch(card1, controller2), notFound);
    EXPECT_EQ(fetch(card2, ""), notFound);
}

TEST_F(Associations, AreFetchedEvenIfAKeyLooksLikeAPath)
{
    // This serial number parses as a path of a class A whose keys are out of order. Treated as a
    // reference and sorted, it would read A.b=2,z=1 and no longer match the key that it came from.
    fabric::change([](fabric::Fabric& example) { example.ports[0].vpd = fabric::vpdImage("", {{"SN", "A.z=1,b=2"}}); });
    start();
    const CIMObjectPath link = server().enumerateInstanceNames("Assoc_Product_PhysicalPackage").at(0);
    EXPECT_EQ(errorOf([&] { server().getInstance(link); }), "");
}

TEST_F(Associations, ATargetThatTwoAdaptersSeeGivesFourTriples)
{
    // Two ports see both targets with one unit each, and the third port sees none. Crossing the
    // two initiators with the two targets gives the four triples.
    fabric::change([](fabric::Fabric& example) {
        example.ports[0].targets[0].luns.resize(1);
        example.ports[1].targets[0].luns.resize(1);
        example.ports[2].targets.clear();
    });
    start();
    const Association& paths = associationNamed("Assoc_HBA_Target_LUN");
    EXPECT_EQ(
        linksOf(paths, server().enumerateInstanceNames(paths.name)),
        split(
            "initiator1-target1-disk1a initiator1-target2-disk1a initiator2-target1-disk2a initiator2-target2-disk2a"));
    // The links name initiator2 too, yet associators gives only initiator1, along with the units
    // of both ports. Expected values are written out here because the table describes the
    // unchanged example.
    EXPECT_EQ(
        walk(paths, 1, pathOf("target1")),
        answersOf({split("initiator1 disk1a disk2a"), split("initiator1-target1-disk1a initiator2-target1-disk2a")}));
    // An initiator without a target is no error: all four answers are empty.
    EXPECT_EQ(walk(paths, 0, pathOf("initiator3")), answersOf({}));
}

TEST_F(Associations, AnUnderscoreInASerialNumberMovesTheCuts)
{
    fabric::change([](fabric::Fabric& example) {
        example.ports.resize(1);
        // The keys are cut into pieces at underscores, and this serial number brings one of its
        // own.
        example.ports[0].vpd = fabric::vpdImage("", {{"SN", "AB_1"}});
    });
    start();
    // One port remains, so without the underscore each count would be 1, and 3 for the software of
    // the controller. The two associations at 0 join on the serial number, which is now cut in
    // two. The others compare different pieces or the whole value and are not affected.
    const std::pair<const char*, std::size_t> counts[] = {
        {"Assoc_PortController_FCPort", 0},          {"Assoc_SoftwareIdentity_PortController", 0},
        {"Assoc_LogicalPortGroup_FCPort", 1},        {"Assoc_SCSIProtocolController_FCPort", 1},
        {"Assoc_FCPort_FCPortStatistics", 1},        {"Assoc_ComputerSystem_SoftwareIdentity", 1},
        {"Assoc_FCPort_SCSIProtocolEndpointHBA", 1}, {"Assoc_PhysicalPackage_PortController", 1},
    };
    for (const auto& [name, count] : counts) {
        EXPECT_EQ(server().enumerateInstanceNames(name).size(), count) << name;
    }
}

// A computer name that does not resolve is the host's name, and it may hold an underscore too.
TEST_F(Associations, AnUnderscoreInTheHostsNameMovesTheCutsOfTheKeysThatBeginWithIt)
{
    win32::setComputer("my_host", {});
    start();
    // The four at 0 read the key of a port group or of a piece of software, which begins with the
    // host's name, so the additional underscore shifts its pieces. The others keep the full number
    // of links that the table gives for the example.
    const std::pair<const char*, std::size_t> counts[] = {
        {"Assoc_ComputerSystem_LogicalPortGroup", 0},       {"Assoc_ComputerSystem_SoftwareIdentity", 0},
        {"Assoc_SoftwareIdentity_PortController", 0},       {"Assoc_LogicalPortGroup_FCPort", 0},
        {"Assoc_ComputerSystem_PortController", 2},         {"Assoc_ComputerSystem_FCPort", 3},
        {"Assoc_ComputerSystem_SCSIProtocolController", 3}, {"Assoc_PortController_FCPort", 3},
        {"Assoc_SCSIProtocolController_FCPort", 3},         {"Assoc_FCPort_FCPortStatistics", 3},
        {"Assoc_PhysicalPackage_PortController", 2},        {"Assoc_Product_PhysicalPackage", 2},
    };
    for (const auto& [name, count] : counts) {
        EXPECT_EQ(server().enumerateInstanceNames(name).size(), count) << name;
    }
}

// Keys as a client may write them: a value without an underscore takes part whole, and one that ends in an underscore
// gives an empty piece.
TEST_F(Associations, JoinOnThePiecesOfAKeyThatAClientWrites)
{
    // In each row one key of a labelled object is replaced, and the answer shows which piece of it
    // was compared. port1 normally leads to controller1, but with "b52081" as its DeviceID it
    // leads to controller2. In "a_b_c_210000aabbccdd02" the text after the last underscore decides
    // and finds scsi2. "x_210000AABBCCEE01_" ends in an empty piece and finds nothing.
    const struct {
        const char* association;
        const char* label;
        const char* key;
        const char* value;
        const char* resultClass;
        const char* expected;
    } cases[] = {
        {"Assoc_PortController_FCPort", "port1", "DeviceID", "b52081", nullptr, "controller2"},
        {"Assoc_PortController_FCPort", "controller2", "DeviceID", "B52081_200000AABBCCEE01", nullptr, ""},
        {"Assoc_SCSIProtocolController_FCPort", "port1", "DeviceID", "210000AABBCCEE01", nullptr, "scsi3"},
        {"Assoc_SCSIProtocolController_FCPort", "port1", "DeviceID", "a_b_c_210000aabbccdd02", nullptr, "scsi2"},
        {"Assoc_FCPort_FCPortStatistics", "stats1", "InstanceID", "210000AABBCCEE01", nullptr, "port3"},
        {"Assoc_FCPort_FCPortStatistics", "port1", "DeviceID", "x_210000AABBCCEE01_", nullptr, ""},
        {"Assoc_LogicalPortGroup_FCPort", "port1", "DeviceID", "x_200000AABBCCEE01_210000AABBCCEE01", nullptr,
         "group3"},
        {"Assoc_LogicalPortGroup_FCPort", "group1", "InstanceID", "h_s_200000AABBCCDD02_210000AABBCCDD02", nullptr,
         "port2"},
        {"Assoc_LogicalPortGroup_FCPort", "port1", "DeviceID", "200000AABBCCDD01_", nullptr, ""},
        {"Assoc_SoftwareIdentity_PortController", "bios1", "InstanceID", "B52081", "CIM_PortController", "controller2"},
        {"Assoc_SoftwareIdentity_PortController", "bios1", "InstanceID", "x_b52081", "CIM_PortController",
         "controller2"},
        {"Assoc_ComputerSystem_SoftwareIdentity", "driver1", "InstanceID", "192.0.2.7_x_DRIVER", nullptr, "host"},
        {"Assoc_ComputerSystem_SoftwareIdentity", "driver1", "InstanceID", "192.0.2.7_x_Driver_", nullptr, ""},
        {"Assoc_ComputerSystem_SoftwareIdentity", "driver1", "InstanceID", "192.0.2.7", nullptr, ""},
        {"Assoc_ComputerSystem_LogicalPortGroup", "group1", "InstanceID", "192.0.2.7", nullptr, "host"},
        {"Assoc_PhysicalPackage_PortController", "card1", "Tag", "ABC12345W_x", nullptr, ""},
    };
    start();
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.association) + " " + each.label + " " + each.key + "=" + each.value);
        const CIMObjectPath object = rebound(pathOf(each.label), each.key, {each.value});
        // A result class is given only where the far end does not answer without one, as with
        // CIM_PortController.
        const Filter filter{each.association, each.resultClass != nullptr ? CIMName(each.resultClass) : CIMName()};
        EXPECT_EQ(associated(object, filter), split(each.expected));
    }
}

// Walks as a client would that knows the CIM classes but not the provider's own: from the profile
// to the host, its ports, their endpoints and on to the units. Each step uses the paths that the
// step before returned.
TEST_F(Associations, LeadAManagementClientFromTheProfileToTheLogicalUnits)
{
    start();
    const auto profiles = server().enumerateInstances("CIM_RegisteredProfile");
    const auto profile = std::ranges::find(profiles, "FC HBA",
                                           [](const CIMInstance& each) { return valuesOf(each).at("RegisteredName"); });
    // An assertion, not an expectation, since the iterator is dereferenced next. The check on the
    // hosts below guards hosts[0] in the same way.
    ASSERT_NE(profile, profiles.end());

    const auto hosts =
        server().associatorNames(profile->getPath(), {"CIM_ElementConformsToProfile", "CIM_ComputerSystem"});
    ASSERT_EQ(labelsOf(hosts), split("host"));

    std::map<std::string, Texts> reached;
    for (const CIMObjectPath& port : server().associatorNames(hosts[0], {"CIM_SystemDevice", "CIM_FCPort"})) {
        for (const CIMInstance& endpoint :
             server().associators(port, {"CIM_DeviceSAPImplementation", "CIM_SCSIProtocolEndpoint"})) {
            // The port's other endpoint comes too, whatever class is asked for. It has no SCSI role.
            if (valuesOf(endpoint)["Role"] == "2") {
                reached[labelOf(port)] = associated(endpoint.getPath(), {"CIM_SCSIInitiatorTargetLogicalUnitPath"});
            }
        }
    }
    // port1 and port2 each come out with one target only, although the triples cross them with
    // both. These are the departures noted in the table.
    EXPECT_EQ(reached, (std::map<std::string, Texts>{{"port1", split("target1 disk1a disk1b")},
                                                     {"port2", split("target2 disk2a disk2b")},
                                                     {"port3", split("target3 tape")}}));

    // The host is missing: it must be asked for by its class.
    EXPECT_THAT(associated(pathOf("port3"), {}),
                testing::UnorderedElementsAreArray(split("controller2 group3 stats3 scsi3 endpoint3 initiator3")));
}

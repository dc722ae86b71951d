// An association joins endpoints of one inventory, also while the polls rebuild it over and over: a rebuild between
// the walks of two endpoints would pair objects that never were together, or lose pairs that were.
#include "client.h"

#include "support/bounded_wait.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

using namespace Pegasus;
using namespace client;
using namespace support;
using standin::Filter;
using testing::Ge;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

/// What each association gives in the two states of the fabric, written out. In one, card 1 with both its ports
/// (ports 1 and 2 of the example); in the other, port 1 and card 2's port 3. Port 1 stays, so that its events can ask
/// for the rebuilds.
struct Case {
    const char* association;
    const char* from;        ///< an object of both states, whose traversals are asked for
    const char* resultClass; ///< for associators from it, where the dispatch wants one
    const char* oneCard;     ///< the links, each the labels of its ends joined by "-"
    const char* twoCards;
};

// Software is numbered by port, not by card, so one card with two ports has two sets of three.
constexpr const char* softwareOfOneCard = "driver1 firmware1 bios1 driver2 firmware2 bios2";
constexpr const char* softwareOfTwoCards = "driver1 firmware1 bios1 driver3 firmware3 bios3";

/// Each of the software identities with each of the registrations.
std::string allWith(const char* software, const char* registrations)
{
    // Each software comes first in its links: "driver1 bios1" with "subProfile" gives
    // driver1-subProfile and bios1-subProfile. The six identities of a state and three profiles
    // make 18 links.
    std::string links;
    for (const std::string& each : split(software)) {
        for (const std::string& registration : split(registrations)) {
            links.append(each).append("-").append(registration).append(" ");
        }
    }
    return links;
}

const std::vector<Case>& cases()
{
    // These texts are static because the table below keeps only pointers into them. They must live
    // as long as the table and must not change.
    static const std::string profiles = "hbaProfile serverProfile hdrProfile";
    static const std::string registeredOne = allWith(softwareOfOneCard, profiles.c_str());
    static const std::string registeredTwo = allWith(softwareOfTwoCards, profiles.c_str());
    static const std::string subRegisteredOne = allWith(softwareOfOneCard, "subProfile");
    static const std::string subRegisteredTwo = allWith(softwareOfTwoCards, "subProfile");
    constexpr const char* namespaces = "manager-root manager-varnel manager-cimv2 manager-interop manager-internal";

    // The order of links, and of the ends within a link, is free here, since linksIn() sorts both.
    // Each row needs at least one link that is in both states, or subjects() throws.
    static const std::vector<Case> table{
        {"Assoc_ComputerSystem_PortController", "host", "CIM_PortController", "host-controller1",
         "host-controller1 host-controller2"},
        {"Assoc_ComputerSystem_SCSIProtocolController", "host", "CIM_SCSIProtocolController", "host-scsi1 host-scsi2",
         "host-scsi1 host-scsi3"},
        {"Assoc_ComputerSystem_FCPort", "host", "CIM_FCPort", "host-port1 host-port2", "host-port1 host-port3"},
        {"Assoc_ComputerSystem_LogicalPortGroup", "host", nullptr, "host-group1 host-group2",
         "host-group1 host-group3"},
        {"Assoc_ComputerSystem_SoftwareIdentity", "host", nullptr, "host-driver1 host-driver2",
         "host-driver1 host-driver3"},
        {"Assoc_SoftwareIdentity_PortController", "controller1", "CIM_SoftwareIdentity",
         "driver1-controller1 firmware1-controller1 bios1-controller1 driver2-controller1 firmware2-controller1 "
         "bios2-controller1",
         "driver1-controller1 firmware1-controller1 bios1-controller1 driver3-controller2 firmware3-controller2 "
         "bios3-controller2"},
        {"Assoc_PhysicalPackage_PortController", "card1", nullptr, "card1-controller1",
         "card1-controller1 card2-controller2"},
        {"Assoc_PortController_FCPort", "controller1", nullptr, "controller1-port1 controller1-port2",
         "controller1-port1 controller2-port3"},
        {"Assoc_SCSIProtocolController_FCPort", "port1", nullptr, "scsi1-port1 scsi2-port2", "scsi1-port1 scsi3-port3"},
        {"Assoc_LogicalPortGroup_FCPort", "port1", nullptr, "group1-port1 group2-port2", "group1-port1 group3-port3"},
        {"Assoc_FCPort_FCPortStatistics", "port1", nullptr, "port1-stats1 port2-stats2", "port1-stats1 port3-stats3"},
        {"Assoc_Product_PhysicalPackage", "product1", nullptr, "product1-card1", "product1-card1 product2-card2"},

        {"Assoc_ComputerSystem_ObjectManager", "host", nullptr, "host-manager", "host-manager"},
        {"Assoc_ObjectManager_Namespace", "manager", nullptr, namespaces, namespaces},
        {"Assoc_ObjectManager_CommMech", "manager", nullptr, "manager-cimXml", "manager-cimXml"},
        {"Assoc_ComputerSystem_CommMech", "host", "CIM_CIMXMLCommunicationMechanism", "host-cimXml", "host-cimXml"},
        {"Assoc_RegisteredProfile_ComputerSystem", "hbaProfile", nullptr, "hbaProfile-host", "hbaProfile-host"},
        {"Assoc_RegisteredProfile_ObjectManager", "serverProfile", nullptr, "serverProfile-manager",
         "serverProfile-manager"},
        {"Assoc_RegisteredProfile_RegisteredSubProfile", "hbaProfile", nullptr, "hbaProfile-subProfile",
         "hbaProfile-subProfile"},
        {"Assoc_SoftwareIdentity_RegisteredProfile", "hbaProfile", "CIM_SoftwareIdentity", registeredOne.c_str(),
         registeredTwo.c_str()},
        {"Assoc_SoftwareIdentity_RegisteredSubProfile", "subProfile", "CIM_SoftwareIdentity", subRegisteredOne.c_str(),
         subRegisteredTwo.c_str()},

        {"Assoc_FCPort_ProtocolEndpoint", "port1", nullptr, "port1-endpoint1 port2-endpoint2",
         "port1-endpoint1 port3-endpoint3"},
        {"Assoc_FCPort_SCSIProtocolEndpointHBA", "port1", nullptr, "port1-initiator1 port2-initiator2",
         "port1-initiator1 port3-initiator3"},
        {"Assoc_ComputerSystem_SCSIProtocolEndpointHBA", "host", "CIM_SCSIProtocolEndpoint",
         "host-initiator1 host-initiator2", "host-initiator1 host-initiator3"},
        {"Assoc_ComputerSystem_SCSIProtocolEndpointTarget", "host", "CIM_SCSIProtocolEndpoint",
         "host-target1 host-target2", "host-target1 host-target3"},
        {"Assoc_ComputerSystem_StorageExtent", "host", nullptr, "host-disk1a host-disk1b host-disk2a host-disk2b",
         "host-disk1a host-disk1b host-tape"},
        // Both ports of card 1 see the array, so its units pair with both of their target endpoints.
        {"Assoc_HBA_Target_LUN", "disk1a", nullptr,
         "initiator1-target1-disk1a initiator1-target2-disk1a initiator1-target1-disk1b initiator1-target2-disk1b "
         "initiator2-target1-disk2a initiator2-target2-disk2a initiator2-target1-disk2b initiator2-target2-disk2b",
         "initiator1-target1-disk1a initiator1-target1-disk1b initiator3-target3-tape"},
    };
    return table;
}

/// The labels of its ends in order, so that a link reads the same whatever the order of its roles.
std::string canonical(const Texts& ends)
{
    // For example, the ends port1 and controller1 give "controller1-port1" in either order. Labels
    // must not contain "-", because links are split at it again.
    Texts sorted = ends;
    std::ranges::sort(sorted);
    std::string link;
    for (const std::string& end : sorted) {
        link += (link.empty() ? "" : "-") + end;
    }
    return link;
}

std::string linkOf(const Array<CIMKeyBinding>& keys)
{
    Texts ends;
    for (Uint32 index = 0; index < keys.size(); ++index) {
        // Keys of other types are no ends of the link and are passed over.
        if (keys[index].getType() == CIMKeyBinding::REFERENCE) {
            ends.push_back(labelOf(keys[index].getValue()));
        }
    }
    return canonical(ends);
}

// Reads the ends from the properties instead of the keys. Both forms go through canonical(), so
// enumerated instances and enumerated names can be held against the same expected links.
std::string linkOf(const CIMInstance& association)
{
    Texts ends;
    for (Uint32 index = 0; index < association.getPropertyCount(); ++index) {
        const CIMValue value = association.getProperty(index).getValue();
        if (value.getType() == CIMTYPE_REFERENCE) {
            CIMObjectPath end;
            value.get(end);
            ends.push_back(labelOf(end));
        }
    }
    return canonical(ends);
}

// Sorting takes the order out of the comparison but keeps duplicates, so a link that is given
// twice still fails. The conversion is passed as a lambda where linkOf() is meant, because that
// name is overloaded.
template <class Items, class Text>
Texts sortedTexts(const Items& items, Text text)
{
    Texts texts;
    std::ranges::transform(items, std::back_inserter(texts), text);
    std::ranges::sort(texts);
    return texts;
}

Texts linksOf(const standin::Server::Paths& paths)
{
    return sortedTexts(paths, [](const CIMObjectPath& path) { return linkOf(path.getKeyBindings()); });
}

Texts linksOf(const standin::Server::Instances& instances)
{
    return sortedTexts(instances, [](const CIMInstance& instance) { return linkOf(instance); });
}

/// A state's links, each as `canonical` writes it.
Texts linksIn(const char* links)
{
    return sortedTexts(split(links), [](const std::string& link) { return canonical(split(link, '-')); });
}

/// What the questions of one association are about.
struct Subject {
    std::string association;
    // Its label must be an end of some link in both states, so that the traversals have something
    // to find in either.
    CIMObjectPath from;
    // Used for associators and their names. The reference requests filter by the association
    // alone.
    Filter traversal;
    CIMObjectPath fetched; ///< a link that both states hold
    Texts oneCard;
    Texts twoCards;
};

// Compares whole ends, not parts of the text, so port1 would not match a label that merely begins
// with it. The links keep their order and so stay sorted.
Texts linksOfObject(const Texts& links, const Subject& subject)
{
    const std::string object = labelOf(subject.from);
    Texts named;
    std::ranges::copy_if(links, std::back_inserter(named),
                         [&](const std::string& link) { return std::ranges::count(split(link, '-'), object) > 0; });
    return named;
}

// The set gives each neighbour once and in sorted order, as the sorted answers have it. With one
// card, disk1a is in two links and has the neighbours initiator1, target1 and target2. The result
// class is not applied here, so a row may name only one that covers all the neighbours of its
// object.
Texts neighboursIn(const Texts& links, const Subject& subject)
{
    const std::string object = labelOf(subject.from);
    std::set<std::string> neighbours;
    for (const std::string& link : linksOfObject(links, subject)) {
        for (const std::string& end : split(link, '-')) {
            if (end != object) {
                neighbours.insert(end);
            }
        }
    }
    return {neighbours.begin(), neighbours.end()};
}

/// A request, and what it answers in a state that has those links.
struct Operation {
    // Pairs a question with its expected answer. Both are plain function pointers, so the lambdas
    // in the table capture nothing and several threads can call them at once.
    const char* name;
    Texts (*ask)(standin::Server& server, const Subject& subject);
    Texts (*expected)(const Texts& links, const Subject& subject);
};

// The links come from linksIn() and are sorted already.
Texts everyLink(const Texts& links, const Subject&)
{
    return links;
}

// The expected answers are computed from the written table, not from the server. For getInstance
// both states expect the same link, because the one fetched exists in both; the other requests may
// answer differently in each state.
const Operation operations[] = {
    {"enumerateInstanceNames",
     [](standin::Server& server, const Subject& subject) {
         return linksOf(server.enumerateInstanceNames(subject.association.c_str()));
     },
     everyLink},
    {"enumerateInstances",
     [](standin::Server& server, const Subject& subject) {
         return linksOf(server.enumerateInstances(subject.association.c_str()));
     },
     everyLink},
    {"getInstance",
     [](standin::Server& server, const Subject& subject) { return Texts{linkOf(server.getInstance(subject.fetched))}; },
     [](const Texts&, const Subject& subject) { return Texts{linkOf(subject.fetched.getKeyBindings())}; }},
    {"associators",
     [](standin::Server& server, const Subject& subject) {
         return sortedTexts(labelsOf(server.associators(subject.from, subject.traversal)), std::identity());
     },
     neighboursIn},
    {"associatorNames",
     [](standin::Server& server, const Subject& subject) {
         return sortedTexts(labelsOf(server.associatorNames(subject.from, subject.traversal)), std::identity());
     },
     neighboursIn},
    {"references",
     [](standin::Server& server, const Subject& subject) {
         return linksOf(server.references(subject.from, {.resultClass = subject.association.c_str()}));
     },
     linksOfObject},
    {"referenceNames",
     [](standin::Server& server, const Subject& subject) {
         return linksOf(server.referenceNames(subject.from, {.resultClass = subject.association.c_str()}));
     },
     linksOfObject},
};

/// Raises the flag as it goes, on whatever path.
struct Raised {
    // A reference, so the flag has to outlive this object.
    std::atomic<bool>& flag;
    ~Raised() { flag = true; }
};

/// What went wrong, in order, from any thread.
class Failures {
public:
    void add(std::string failure)
    {
        const std::lock_guard lock(m_lock);
        m_failures.push_back(std::move(failure));
    }

    /// Only once no other thread adds.
    const Texts& all() const { return m_failures; }

private:
    // Guards the list while clients add to it. all() does not take it, hence its condition.
    std::mutex m_lock;
    Texts m_failures;
};

class OneInventory : public ClientTest {
protected:
    // The provider must run before the states are made, as they are cut from the fabric it starts
    // with. State 0 keeps ports 1 and 2, state 1 keeps ports 1 and 3. The fixture leaves state 0
    // in the inventory, and subjects() and the test's alternation build on that.
    void SetUp() override
    {
        start();
        const fabric::Fabric example = fabric::current();
        m_states = {withPorts(example, {0, 1}), withPorts(example, {0, 2})};
        show(0);
    }

    /// Gives the inventory that state, in the rebuild that the next poll makes.
    void show(std::size_t state)
    {
        constexpr std::uint32_t deviceUpdate = 6;
        // Works on a copy, so that the event is added for this showing only and the stored state
        // stays as it was.
        fabric::Fabric fabric = m_states.at(state);
        fabric.ports.at(0).events = {deviceUpdate};
        // The fabric must be in place before the poll, since the poll's rebuild reads it.
        fabric::set(std::move(fabric));
        pollOnce();
    }

    /// Those of every association, from the inventory as it is now.
    std::vector<Subject> subjects()
    {
        std::vector<Subject> all;
        for (const Case& each : cases()) {
            const Texts twoCards = linksIn(each.twoCards);
            // One state is in the inventory and the written links of two cards are the other, so a
            // link found in both is one that getInstance can ask for at any time. It relies on
            // state 0 being shown.
            const auto paths = server().enumerateInstanceNames(each.association);
            const auto shared = std::ranges::find_if(
                paths, [&](const CIMObjectPath& path) { return has(twoCards, linkOf(path.getKeyBindings())); });
            // Stops before the iterator is used, and names the row of the table that needs a link
            // common to both states.
            if (shared == paths.end()) {
                throw std::logic_error(std::string(each.association) + " has no link that both states hold");
            }
            // Where the row has no result class, a null CIMName leaves the traversal filtered by
            // the association alone.
            all.push_back({
                .association = each.association,
                .from = pathOf(each.from),
                .traversal = {each.association, each.resultClass != nullptr ? CIMName(each.resultClass) : CIMName()},
                .fetched = *shared,
                .oneCard = linksIn(each.oneCard),
                .twoCards = twoCards,
            });
        }
        return all;
    }

private:
    // Takes indexes, not port numbers: {0, 2} keeps ports 1 and 3. at() throws if the example has
    // fewer ports.
    static fabric::Fabric withPorts(fabric::Fabric example, std::initializer_list<std::size_t> ports)
    {
        std::vector<fabric::Port> kept;
        for (const std::size_t port : ports) {
            kept.push_back(example.ports.at(port));
        }
        example.ports = std::move(kept);
        return example;
    }

    static bool has(const Texts& texts, const std::string& text) { return std::ranges::count(texts, text) > 0; }

    // Index 0 is the state with one card, index 1 the one with two.
    std::vector<fabric::Fabric> m_states;
};

TEST_F(OneInventory, EveryAssociationAnswersWithWhatOneStateGivesWhileThePollsRebuild)
{
    constexpr int clients = 4;
    // A floor for the case that the clients get around quickly, so that the states alternate often
    // enough even then.
    constexpr int fewestRebuilds = 40;

    // Made before any client starts and while nothing rebuilds, then only read, so the threads
    // share it without a lock.
    const std::vector<Subject> all = subjects();
    Failures failures;
    std::atomic<bool> done = false;
    std::atomic<int> clientsThatAskedAll = 0;
    std::atomic<int> requests = 0;
    const auto askAround = [&] {
        // The first round always runs to its end, even if the flag is raised meanwhile. Later the
        // flag is looked at only between rounds, so a client finishes the round it is in.
        for (bool first = true; first || !done; first = false) {
            for (const Subject& subject : all) {
                for (const Operation& operation : operations) {
                    const Texts answer = operation.ask(server(), subject);
                    ++requests;
                    const Texts ofOneCard = operation.expected(subject.oneCard, subject);
                    const Texts ofTwoCards = operation.expected(subject.twoCards, subject);
                    // An answer must equal one state as a whole. For the ports of the host, port1
                    // with port2 is right and port1 with port3 is right, but all three together,
                    // or port1 alone, would come from a mixture.
                    if (answer != ofOneCard && answer != ofTwoCards) {
                        failures.add(subject.association + " " + operation.name + ": " +
                                     testing::PrintToString(answer) + ", where one card gives " +
                                     testing::PrintToString(ofOneCard) + " and two cards give " +
                                     testing::PrintToString(ofTwoCards));
                    }
                }
            }
            // Counts each client once, after its first round, so the polling loop can tell when
            // all of them have asked everything.
            clientsThatAskedAll += first ? 1 : 0;
        }
    };

    // Alerts go out while the polling thread holds the inventory, and so while requests wait for it.
    server().subscribe();
    // Drops the line of the rebuild that the fixture made, which would upset the exact count at
    // the end.
    takeLog(coreLog);
    int rebuilds = 0;
    standardOutputOf([&] {
        // Declared outside the inner block, so that the flag is raised at the end of that block,
        // before get() is called on the clients. In the other order get() would wait for clients
        // that never stop.
        std::vector<Task<void>> running;
        {
            // Raises the flag also when something in the block throws; otherwise the clients would
            // go on asking for ever.
            const Raised stop{done};
            for (int client = 0; client < clients; ++client) {
                running.emplace_back("a client's requests of every association", askAround);
            }
            // Until every client has asked every question at least once while the states alternate. A client ends
            // before only if a request fails, which get() then shows.
            const auto anyEnded = [&running] {
                // A wait of no length only asks whether the client has ended, and does not hold up
                // the polls.
                return std::ranges::any_of(running, [](const Task<void>& client) { return client.endsWithin({}); });
            };
            for (; (rebuilds < fewestRebuilds || clientsThatAskedAll < clients) && !anyEnded(); ++rebuilds) {
                nextStep();
                // The fixture left state 0, so the first step shows state 1, the next state 0, and
                // so on. Each rebuild therefore changes the inventory.
                show((rebuilds + 1) % 2);
            }
        }
        for (auto& client : running) {
            // Waits for the client, and so makes it certain that no thread adds failures or counts
            // requests when they are read below.
            client.get();
        }
    });

    const Texts& wrong = failures.all();
    EXPECT_THAT(wrong, IsEmpty()) << wrong.size() << " of " << requests << " answers are wrong";
    // Each step has to make exactly one rebuild. Fewer would mean that the states did not
    // alternate as often as the loop believes.
    EXPECT_EQ(std::ranges::count(linesOf(takeLog(coreLog)),
                                 "Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change"),
              rebuilds);
    // Only a lower bound, because a rebuild can come with further alerts.
    EXPECT_THAT(server().takeAlerts(), SizeIs(Ge(rebuilds)));
    // Puts the two numbers into the test report, as they vary from run to run and tell how much
    // was really tried.
    RecordProperty("requests", requests);
    RecordProperty("rebuilds", rebuilds);
}

} // namespace

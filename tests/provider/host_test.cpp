// What the provider makes of its host's name and of its server's object manager.
#include "client.h"

#include <algorithm>

using namespace Pegasus;
using namespace client;
using standin::toStd;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

namespace {

using Host = ClientTest;

} // namespace

// The address, if there is one, goes before the computer's name, and a fixed text stands in when
// neither is to be had. The text is shown in the properties in all cases, but becomes the host of
// a path only if it can be one.
TEST_F(Host, PathsNameItOnlyIfTheyCan)
{
    // Six numbers with dots are no address that a path could take as its host, and neither is a
    // text in angle brackets, so those two cases expect paths without a host.
    const struct {
        const char* computerName; ///< null: not to be had
        std::vector<std::uint8_t> address;
        std::string text;
        const char* nameFormat;
        const char* hostOfPaths;
    } cases[] = {
        {"lonely", {}, "lonely", "DNSName", "lonely"},
        {"wide", {1, 2, 3, 4, 5, 255}, "1.2.3.4.5.255", "IP", ""},
        {nullptr, {}, "<unknown>", "DNSName", ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        if (each.computerName != nullptr) {
            // The computer is set up before the start, so the provider meets the name or its
            // failure from the beginning of that life.
            win32::setComputer(each.computerName, each.address);
        } else {
            win32::failCall(win32::Call::getComputerName);
        }
        start();

        const CIMObjectPath host = server().enumerateInstanceNames("Varnel_FC_ComputerSystem").at(0);
        EXPECT_EQ(toStd(host.getHost()), each.hostOfPaths);
        EXPECT_THAT(
            valuesOf(server().getInstance(host)),
            IsSupersetOf(Values{{"Name", each.text}, {"ElementName", each.text}, {"NameFormat", each.nameFormat}}));
        // The text also goes into this key, even when no path can bear it as a host.
        EXPECT_THAT(column("Varnel_FC_RegisteredSubProfile", "InstanceID"),
                    ElementsAre("Varnel_FCInitiatorPortsSubProfile_" + each.text));

        const auto links = server().referenceNames(host, {.resultClass = "Assoc_ComputerSystem_FCPort"});
        ASSERT_EQ(links.size(), 3U);
        EXPECT_EQ(toStd(links[0].getHost()), each.hostOfPaths);
        // Fetching by each name must also work when the paths have no host, so the search may not
        // depend on one.
        expectFetchable("Assoc_ComputerSystem_FCPort");
        expectFetchable("Assoc_ObjectManager_Namespace");
        unload();
    }
}

// A Windows computer name is in capitals, so it may well hold a word by which the associations know a registration.
TEST_F(Host, AWordOfTheRegistrationsInItsNameMakesNoFalseAssociation)
{
    // Each association must pair exactly one of the three profiles with its other end, whatever
    // the computer is called.
    const struct {
        const char* association;
        const char* otherEnd;
        const char* profile; ///< the one that it pairs with the other end
    } cases[] = {
        {"Assoc_RegisteredProfile_ComputerSystem", "Varnel_FC_ComputerSystem", "hba"},
        {"Assoc_RegisteredProfile_ObjectManager", "Varnel_FC_ObjectManager", "server"},
        {"Assoc_RegisteredProfile_RegisteredSubProfile", "Varnel_FC_RegisteredSubProfile", "hba"},
    };
    // The second name holds the words of several registrations at once. The name becomes the end
    // of the sub-profile's InstanceID, "Varnel_FCInitiatorPortsSubProfile_" and then the name, so
    // a search for a word anywhere in that key would find the wrong one.
    for (const char* name : {"FCHBA01", "FCHBAProfile-ServerProfile-FCInitiator"}) {
        SCOPED_TRACE(name);
        // Without an address the name itself is used, which is what puts the words into the keys.
        win32::setComputer(name, {});
        start();
        const auto profiles = server().enumerateInstanceNames("Varnel_FC_RegisteredProfile");
        ASSERT_EQ(profiles.size(), 3U);
        // The labels of the client fit the example's own host, which has another name here, so a
        // profile is known by its place in the enumeration. A path that is not among the three
        // gives its text, which then shows in the failure.
        const auto profileOf = [&profiles](const CIMObjectPath& path) -> std::string {
            const Texts labels = split("hba server hdr");
            const auto found = std::ranges::find(profiles, path);
            return found != profiles.end() ? labels.at(found - profiles.begin()) : toStd(path.toString());
        };
        for (const auto& each : cases) {
            SCOPED_TRACE(each.association);
            Texts found; // how each profile was found to be paired
            for (const CIMObjectPath& profile : profiles) {
                // All three profiles are asked, also those that must have no partner; a false pair
                // adds an entry to the list.
                if (!server().associatorNames(profile, {each.association}).empty()) {
                    found.push_back("associatorNames " + profileOf(profile));
                }
                if (!server().referenceNames(profile, {.resultClass = each.association}).empty()) {
                    found.push_back("referenceNames " + profileOf(profile));
                }
            }
            const CIMObjectPath other = server().enumerateInstanceNames(each.otherEnd).at(0);
            for (const CIMObjectPath& profile : server().associatorNames(other, {each.association})) {
                found.push_back("from the other end " + profileOf(profile));
            }
            const std::string profile = each.profile;
            // The right profile gives two entries and the way back gives the third. The order is
            // fixed, because the profiles are asked before the other end.
            EXPECT_EQ(found, (Texts{"associatorNames " + profile, "referenceNames " + profile,
                                    "from the other end " + profile}));
            EXPECT_EQ(server().enumerateInstanceNames(each.association).size(), 1U);
        }
        unload();
    }
}

TEST_F(Host, KeepsItsFirstAddressAndSoLosesItsAdaptersWhenThatChanges)
{
    start();
    // Changed while the provider is running, which is what sets this apart from a computer with
    // another address at the start.
    win32::setComputer("testhost", {192, 0, 2, 8});

    // The system still has its first path, whereas the controllers below already give the new
    // address as their SystemName. The two no longer match, and that is why the links between them
    // go.
    EXPECT_EQ(labelsOf(server().enumerateInstanceNames("Varnel_FC_ComputerSystem")), split("host"));
    EXPECT_EQ(column("Varnel_FC_PortController", "SystemName"), split("192.0.2.8 192.0.2.8"));
    // Controllers and ports are not paired by way of the host, so they keep their three links.
    EXPECT_EQ(server().enumerateInstanceNames("Assoc_PortController_FCPort").size(), 3U);

    Texts remaining;
    for (const CIMObjectPath& link : server().referenceNames(pathOf("host"))) {
        remaining.push_back(toStd(link.getHost()) + " " + toStd(link.getClassName()));
    }
    // What remains does not lead to the adapters. The links themselves already carry the new
    // address as their host, although they were found from the old path.
    EXPECT_THAT(remaining, testing::UnorderedElementsAre("192.0.2.8 Assoc_ComputerSystem_ObjectManager",
                                                         "192.0.2.8 Assoc_ComputerSystem_CommMech",
                                                         "192.0.2.8 Assoc_RegisteredProfile_ComputerSystem"));
    EXPECT_THAT(server().associators(pathOf("host"), {"CIM_SystemDevice", "CIM_FCPort"}), IsEmpty());
}

// A server that starts with a subscription to the alerts in place starts the provider before it can route a request,
// and so before it can say anything about itself.
TEST_F(Host, AServerThatStartsWithASubscriptionIsAskedAboutItselfAtTheFirstQuery)
{
    // Each of these is the very first query of its life, so each way into the provider must by
    // itself complete what the start had to leave out.
    const std::pair<const char*, std::function<void()>> firstQueries[] = {
        {"another class", [this] { EXPECT_EQ(server().enumerateInstances("CIM_FCPort").size(), 3U); }},
        {"getInstance by the server's name", [this] { server().getInstance(pathOf("manager")); }},
        {"names of the namespaces",
         [this] {
             EXPECT_EQ(labelsOf(server().enumerateInstanceNames("Varnel_FC_Namespace")),
                       split("root varnel cimv2 interop internal"));
         }},
        {"an association",
         [this] {
             EXPECT_EQ(labelsOf(server().associatorNames(pathOf("serverProfile"), {"CIM_ElementConformsToProfile"})),
                       split("manager"));
         }},
        {"references", [this] { EXPECT_EQ(server().referenceNames(pathOf("root")).size(), 1U); }},
    };
    for (const auto& [name, query] : firstQueries) {
        SCOPED_TRACE(name);
        // A life without a query first, after which the next starts over the same static data.
        for (int life = 0; life < 2; ++life) {
            server().restartWithSubscription();
            support::advance({});
        }
        query();
        // Read after the query, to show that the provider put its question to the server only when
        // the server could answer, and not during the start.
        EXPECT_EQ(server().instanceRequestsWhileStarting(), 0);
        // The query may have been about something else entirely; the name of the object manager
        // must be known afterwards all the same.
        EXPECT_EQ(column("Varnel_FC_ObjectManager", "Name"), split("PG:127-0-0-1"));
        EXPECT_EQ(column("Varnel_FC_Namespace", "ObjectManagerName"), Texts(5, "PG:127-0-0-1"));
        expectFetchable("Assoc_ObjectManager_Namespace");
        unload();
    }

    // A last life in which nothing is queried. The port goes offline only after the start, so
    // there is a change to report, and the alert must come although the provider has not yet asked
    // the server about itself.
    server().restartWithSubscription();
    support::advance({});
    fabric::change([](fabric::Fabric& model) { model.ports[0].state = fabric::Port::offline; });
    support::pollOnce();
    EXPECT_FALSE(server().takeAlerts().empty());
}

TEST_F(Host, WhileTheServerWillNotSayWhatItIsOnlyTheClassesThatNeedItFail)
{
    // Set before the start, which must succeed nonetheless; the error appears only in the classes
    // that show the object manager, with its code, 7, and its message unchanged.
    server().setHooks({.onEnumerateInstances = [](auto&) { throw CIMException(CIM_ERR_NOT_SUPPORTED, "not now"); }});
    start();
    for (const char* className : {"Varnel_FC_ObjectManager", "Varnel_FC_Namespace", "Assoc_ObjectManager_Namespace"}) {
        EXPECT_EQ(errorOf([&] { server().enumerateInstanceNames(className); }), "7:not now") << className;
    }
    EXPECT_EQ(server().enumerateInstanceNames("Varnel_FC_FCPort").size(), 3U);

    // The provider is not restarted here. A failed question is not remembered as an answer, so the
    // next query asks again and gets the name.
    server().setHooks({});
    EXPECT_EQ(column("Varnel_FC_ObjectManager", "Name"), split("PG:127-0-0-1"));
    EXPECT_EQ(column("Varnel_FC_Namespace", "ObjectManagerName"), Texts(5, "PG:127-0-0-1"));
}

TEST_F(Host, AnObjectManagerThatSaysNothingHasEmptyTexts)
{
    // One property is null, one is an array and one is a number: three ways in which a text can
    // fail to be a plain string.
    CIMInstance odd("CIM_ObjectManager");
    odd.addProperty(CIMProperty("Name", CIMValue(CIMTYPE_STRING, false)));
    odd.addProperty(CIMProperty("ElementName", Array<String>(1, "one of a list")));
    odd.addProperty(CIMProperty("Description", Uint16{7}));

    // The server may name no object manager at all or one that is unusable; both must lead to the
    // same result.
    for (const Array<CIMInstance>& managers : {Array<CIMInstance>(), Array<CIMInstance>(1, odd)}) {
        int asked = 0;
        server().setHooks({.onEnumerateInstances = [&](Array<CIMInstance>& answer) {
            answer = managers;
            ++asked;
        }});
        start();

        // A property with an empty text differs from a null one, which valuesOf would leave out.
        // The instance exists even if the server named none.
        EXPECT_THAT(valuesOf(server().enumerateInstances("Varnel_FC_ObjectManager").at(0)),
                    IsSupersetOf(Values{{"Name", ""}, {"ElementName", ""}, {"Description", ""}, {"Started", "TRUE"}}));
        EXPECT_EQ(column("Varnel_FC_Namespace", "ObjectManagerName"), Texts(5));
        EXPECT_EQ(server().enumerateInstanceNames("Assoc_ObjectManager_Namespace").size(), 5U);
        // The name is a key here, so fetching must also work while it is empty.
        expectFetchable("Varnel_FC_ObjectManager");
        expectFetchable("Assoc_ObjectManager_Namespace");
        // One question serves all the queries of a life, even if the answer held nothing; an empty
        // name must not be taken as a sign that the server has yet to be asked.
        EXPECT_EQ(asked, 1);
        unload();
    }
}

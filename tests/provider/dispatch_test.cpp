// Which requests are served, what they ask of the server and of the adapters, and how they fail.
#include "client.h"

#include "support/bounded_wait.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>
#include <Pegasus/Provider/ProviderException.h>

#include <algorithm>
#include <cctype>
#include <new>

using namespace Pegasus;
using namespace client;
using standin::toStd;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Key;

namespace {

using Counts = std::map<std::string, int>;
using Deliveries = std::vector<std::size_t>;

// The association that most of these tests lean on: it serves as the class to enumerate, as the
// association class of associators and as the result class of references. The example holds three
// links of it, one for each port.
constexpr const char* controlledBy = "Assoc_PortController_FCPort";

// The name labels failures and, in some tests, also looks up what is expected of the request, so
// it must be spelled as the operation is.
struct Request {
    const char* name;
    std::function<void()> run;
};

class Dispatch : public ClientTest {
protected:
    // Asks for both the names and the instances of each served class, so a class whose two
    // enumerations differ in number fails here, whatever the caller expects of the list.
    Texts emptyClasses()
    {
        Texts names;
        for (const CIMName& className : servedClasses()) {
            // Counts the names first; the instances must then come to the same number, and zero of
            // both puts the class on the list.
            const std::size_t count = server().enumerateInstanceNames(className).size();
            EXPECT_EQ(server().enumerateInstances(className).size(), count) << toStd(className);
            if (count == 0) {
                names.push_back(toStd(className));
            }
        }
        return names;
    }

    /// One of each kind, all about the association of the controllers with their ports.
    std::vector<Request> queries()
    {
        // Both paths are fetched here and copied into the requests, so a running provider is
        // needed when the list is made. Hooks that a test sets afterwards neither disturb nor
        // count this lookup.
        const CIMObjectPath link = server().enumerateInstanceNames(controlledBy).at(0);
        const CIMObjectPath port = pathOf("port1");
        return {
            {"getInstance", [=, this] { server().getInstance(link); }},
            {"enumerateInstances", [this] { server().enumerateInstances(controlledBy); }},
            {"enumerateInstanceNames", [this] { server().enumerateInstanceNames(controlledBy); }},
            {"associators", [=, this] { server().associators(port, {controlledBy}); }},
            {"associatorNames", [=, this] { server().associatorNames(port, {controlledBy}); }},
            {"references", [=, this] { server().references(port, {.resultClass = controlledBy}); }},
            {"referenceNames", [=, this] { server().referenceNames(port, {.resultClass = controlledBy}); }},
        };
    }

    // Asks the provider itself, with the raw arguments of the interface. The lookup is done at
    // each call, so a request that was built before unload and start still reaches the provider
    // that is loaded when it runs.
    CIMInstanceProvider& instances() { return server().provider<CIMInstanceProvider>(); }
    CIMAssociationProvider& associations() { return server().provider<CIMAssociationProvider>(); }

    /// Runs the request with a new handler of that kind, and gives what each call of deliver brought. A getInstance
    /// that finds nothing fails, and delivers nothing before it does.
    template <class Handler>
    static std::function<Deliveries()> deliveriesOf(std::function<void(Handler&)> request)
    {
        // The returned function owns the request and makes a fresh handler at each run, so the
        // same case can run in two lives without adding up. The text from errorOf is dropped on
        // purpose: a failed request shows as an empty list, whereas one deliver without items
        // shows as {0}.
        return [request = std::move(request)] {
            Handler handler;
            errorOf([&] { request(handler); });
            return handler.deliveries;
        };
    }

    // Counts by class name how often the request makes the provider fetch a class from the server.
    // The hook refers to the local map, so it is taken away before the map is returned.
    Counts classesAskedFor(const std::function<void()>& request)
    {
        Counts counts;
        server().setHooks({.onGetClass = [&counts](const CIMName& name) { ++counts[toStd(name)]; }});
        request();
        server().setHooks({});
        return counts;
    }
};

} // namespace

// Runs two lives, one with the discovered resources and one without. The filter is the only empty
// class in the first and is missing from the list of the second, which means that it has instances
// there.
TEST_F(Dispatch, TheSwitchTradesTheDiscoveredResourcesForTheFilter)
{
    start();
    EXPECT_THAT(emptyClasses(), ElementsAre("Varnel_FC_IndicationFilter"));
    EXPECT_EQ(errorOf([&] { server().getInstance(pathOf("filter")); }), notFound);
    unload();

    // Switched between unload and start, so the second life begins with the discovered resources
    // off.
    switchDiscoveredResourcesOff();
    start();
    EXPECT_THAT(emptyClasses(),
                testing::UnorderedElementsAre(
                    "Varnel_FC_ProtocolEndpoint", "Varnel_FC_LogicalNetwork", "Varnel_FC_StorageExtent",
                    "Varnel_FC_SCSIProtocolEndpointHBA", "Varnel_FC_SCSIProtocolEndpointTarget",
                    "Assoc_FCPort_ProtocolEndpoint", "Assoc_FCPort_SCSIProtocolEndpointHBA", "Assoc_HBA_Target_LUN",
                    "Assoc_ComputerSystem_SCSIProtocolEndpointHBA", "Assoc_ComputerSystem_SCSIProtocolEndpointTarget",
                    "Assoc_ComputerSystem_StorageExtent"));
    // An object that is no longer there has no associations, which is an empty answer and not an
    // error; only getInstance, below, reports it as not found.
    EXPECT_THAT(server().associators(pathOf("initiator1")), IsEmpty());
    EXPECT_THAT(server().referenceNames(pathOf("initiator1")), IsEmpty());
    EXPECT_EQ(errorOf([&] { server().getInstance(pathOf("tape")); }), notFound);
}

// One handler collects all seven answers, so the counts at the end show that each of the unserved
// requests was still opened and completed.
TEST_F(Dispatch, WhatIsNotServedGetsAnEmptyAnswer)
{
    start();
    auto& instances = server().provider<CIMInstanceProvider>();
    auto& associations = server().provider<CIMAssociationProvider>();
    const CIMObjectPath port = pathOf("port1");

    standin::PathCollector handler;
    // The provider itself knows just its own class names. The base class gives nothing here,
    // although the same name asked through server() finds the three ports.
    instances.enumerateInstanceNames({}, CIMObjectPath("", {}, "CIM_FCPort", {}), handler);
    associations.associatorNames({}, port, "CIM_ControlledBy", {}, "", "", handler);
    // A served class that is not an association, given as the association class.
    associations.associatorNames({}, port, "Varnel_FC_FCPort", {}, "", "", handler);
    // A real association, but one that has no port at either end.
    associations.associatorNames({}, port, "Assoc_Product_PhysicalPackage", {}, "", "", handler);
    // Without a result class the provider does not go through its associations by itself; the
    // answer is empty.
    associations.referenceNames({}, port, {}, "", handler);
    associations.referenceNames({}, port, "Varnel_FC_FCPort", "", handler);
    associations.referenceNames({}, port, "Assoc_Product_PhysicalPackage", "", handler);
    EXPECT_THAT(handler.items, IsEmpty());
    EXPECT_EQ(handler.processingCalls, 7);
    EXPECT_EQ(handler.completeCalls, 7);

    // The counterpart to the above: class names match in any case, a base class will do as the
    // result class though not as the class to enumerate, and the namespace of the request does not
    // matter. The handler was still empty, so the labels are those of these two calls in their
    // order.
    associations.associatorNames({}, port, "assoc_computersystem_fcport", "cim_system", "", "", handler);
    instances.enumerateInstanceNames({}, CIMObjectPath("", "any/other", "VARNEL_FC_PRODUCT", {}), handler);
    EXPECT_EQ(labelsOf(handler.items), split("host product1 product2"));
}

// A deliver with no items differs from no deliver at all. {3} means one call with three items, {0}
// one call with none, and {} no call.
TEST_F(Dispatch, DeliversEachAnswerInOnePieceAlsoWhenItIsEmpty)
{
    using standin::InstanceCollector;
    using standin::ObjectCollector;
    using standin::PathCollector;
    start();
    // This path is kept for the second life, where there are no adapters and so nothing that it
    // names; getInstance then fails before it delivers.
    const CIMObjectPath link = server().enumerateInstanceNames(controlledBy).at(0);
    const CIMObjectPath port = pathOf("port1");
    const CIMObjectPath classPath("", "root/varnel", controlledBy, {});
    // The lambdas refer to the locals above and find the provider when they run, so one table
    // serves both lives.
    const struct {
        const char* request;
        std::function<Deliveries()> run;
        Deliveries example;         ///< the number of items of each deliver
        Deliveries withoutAdapters; ///< none for getInstance, which fails
    } cases[] = {
        {"getInstance",
         deliveriesOf<InstanceCollector>(
             [&](auto& handler) { instances().getInstance({}, link, false, false, {}, handler); }),
         {1},
         {}},
        {"enumerateInstances",
         deliveriesOf<InstanceCollector>(
             [&](auto& handler) { instances().enumerateInstances({}, classPath, false, false, {}, handler); }),
         {3},
         {0}},
        {"enumerateInstanceNames",
         deliveriesOf<PathCollector>(
             [&](auto& handler) { instances().enumerateInstanceNames({}, classPath, handler); }),
         {3},
         {0}},
        {"associators",
         deliveriesOf<ObjectCollector>([&](auto& handler) {
             associations().associators({}, port, controlledBy, {}, "", "", false, false, {}, handler);
         }),
         {1},
         {0}},
        {"associators in a refused role",
         deliveriesOf<ObjectCollector>([&](auto& handler) {
             // The port is the Dependent of this association, so asking for it as the Antecedent
             // rules it out. The answer is still delivered once, empty, even in the life that has
             // adapters.
             associations().associators({}, port, controlledBy, {}, "Antecedent", "", false, false, {}, handler);
         }),
         {0},
         {0}},
        {"associatorNames",
         deliveriesOf<PathCollector>(
             [&](auto& handler) { associations().associatorNames({}, port, controlledBy, {}, "", "", handler); }),
         {1},
         {0}},
        {"associatorNames in a refused role",
         deliveriesOf<PathCollector>([&](auto& handler) {
             associations().associatorNames({}, port, controlledBy, {}, "Antecedent", "", handler);
         }),
         {0},
         {0}},
        {"references",
         deliveriesOf<ObjectCollector>(
             [&](auto& handler) { associations().references({}, port, controlledBy, "", false, false, {}, handler); }),
         {1},
         {0}},
        {"referenceNames",
         deliveriesOf<PathCollector>(
             [&](auto& handler) { associations().referenceNames({}, port, controlledBy, "", handler); }),
         {1},
         {0}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(each.run(), each.example) << each.request;
    }

    // The adapters are removed while the provider is unloaded, so the second life starts without
    // them. The classes are still served, hence {0} for the enumerations.
    unload();
    fabric::set({});
    start();
    for (const auto& each : cases) {
        EXPECT_EQ(each.run(), each.withoutAdapters) << each.request << " without adapters";
    }
}

// Each kind of query is made to fail twice and must then succeed, so neither a lock nor a
// half-finished state may outlive an exception.
TEST_F(Dispatch, AFailureReachesTheServerAndTheNextQueryIsServed)
{
    start();
    // The list is made once, before the first hook is set, so its own lookups do not fail.
    for (const Request& query : queries()) {
        SCOPED_TRACE(query.name);
        // The hook is reached by all seven queries, even those for names, because they build the
        // instances at both ends of the association. The code and the message must arrive
        // unchanged: CIM_ERR_INVALID_CLASS is 5, hence "5:gone".
        server().setHooks({.onGetClass = [](const CIMName&) { throw CIMException(CIM_ERR_INVALID_CLASS, "gone"); }});
        EXPECT_EQ(errorOf(query.run), "5:gone");
        // An exception that does not come from Pegasus carries no status, and arrives as the
        // general failure, 1, with an empty message.
        server().setHooks({.onGetClass = [](const CIMName&) { throw std::bad_alloc(); }});
        EXPECT_EQ(errorOf(query.run), "1:");

        // On another thread, since the thread that holds a mutex can always take it again.
        server().setHooks({});
        const std::string what = std::string("the ") + query.name + " on another thread";
        EXPECT_EQ(support::Task(what, [&query] { return errorOf(query.run); }).get(), "");
    }

    standin::InstanceCollector handler;
    // A well-formed path of a served class whose key matches no port, so that the request gets
    // past the dispatch and fails in the search.
    const CIMObjectPath missing = rebound(pathOf("port1"), "DeviceID", {"missing"});
    EXPECT_EQ(
        errorOf([&] { server().provider<CIMInstanceProvider>().getInstance({}, missing, false, false, {}, handler); }),
        notFound);
    // A request that ends in an exception must not also report completion to its handler.
    EXPECT_EQ(handler.completeCalls, 0);
}

// Tries each served object class with each served association and reads from the trace whether the
// request was passed on. The table lists the pairs for which it must be; those that are not in it,
// such as all pairs of the logical network, must not be.
TEST_F(Dispatch, ReferencesGoToTheAssociationThatTheResultClassNamesIfTheObjectIsOneOfItsEnds)
{
    // By the object's class, without their prefixes.
    const std::map<std::string, std::string> ends{
        {"ComputerSystem",
         "ComputerSystem_PortController ComputerSystem_SCSIProtocolController ComputerSystem_FCPort "
         "ComputerSystem_LogicalPortGroup ComputerSystem_SoftwareIdentity ComputerSystem_ObjectManager "
         "ComputerSystem_CommMech RegisteredProfile_ComputerSystem "
         "ComputerSystem_SCSIProtocolEndpointHBA ComputerSystem_SCSIProtocolEndpointTarget "
         "ComputerSystem_StorageExtent"},
        {"PortController", "ComputerSystem_PortController SoftwareIdentity_PortController PortController_FCPort "
                           "PhysicalPackage_PortController"},
        {"SoftwareIdentity", "SoftwareIdentity_PortController ComputerSystem_SoftwareIdentity "
                             "SoftwareIdentity_RegisteredProfile SoftwareIdentity_RegisteredSubProfile"},
        {"FCPort", "PortController_FCPort LogicalPortGroup_FCPort ComputerSystem_FCPort FCPort_FCPortStatistics "
                   "SCSIProtocolController_FCPort FCPort_ProtocolEndpoint FCPort_SCSIProtocolEndpointHBA"},
        {"LogicalPortGroup", "LogicalPortGroup_FCPort ComputerSystem_LogicalPortGroup"},
        {"FCPortStatistics", "FCPort_FCPortStatistics"},
        {"PhysicalPackage", "PhysicalPackage_PortController Product_PhysicalPackage"},
        {"Product", "Product_PhysicalPackage"},
        {"SCSIProtocolController", "ComputerSystem_SCSIProtocolController SCSIProtocolController_FCPort"},
        {"ObjectManager", "ComputerSystem_ObjectManager ObjectManager_Namespace ObjectManager_CommMech "
                          "RegisteredProfile_ObjectManager"},
        {"Namespace", "ObjectManager_Namespace"},
        {"CIMXMLCommMech", "ObjectManager_CommMech ComputerSystem_CommMech"},
        {"RegisteredProfile", "RegisteredProfile_ComputerSystem RegisteredProfile_ObjectManager "
                              "RegisteredProfile_RegisteredSubProfile SoftwareIdentity_RegisteredProfile"},
        {"RegisteredSubProfile", "RegisteredProfile_RegisteredSubProfile SoftwareIdentity_RegisteredSubProfile"},
        {"ProtocolEndpoint", "FCPort_ProtocolEndpoint"},
        {"SCSIProtocolEndpointHBA",
         "HBA_Target_LUN ComputerSystem_SCSIProtocolEndpointHBA FCPort_SCSIProtocolEndpointHBA"},
        {"SCSIProtocolEndpointTarget", "HBA_Target_LUN ComputerSystem_SCSIProtocolEndpointTarget"},
        {"StorageExtent", "HBA_Target_LUN ComputerSystem_StorageExtent"},
    };
    // Objects are sent in lower case and associations in upper case, so the dispatch must ignore
    // case on both sides. The text is taken by value, which leaves the names from servedClasses as
    // they were for the comparison below.
    const auto inCase = [](std::string text, int (*change)(int)) {
        std::ranges::transform(text, text.begin(), [change](char letter) { return static_cast<char>(change(letter)); });
        return text;
    };
    start();
    server().enumerateInstanceNames("Varnel_FC_ComputerSystem"); // which completes the start
    Texts objectClasses;
    Texts associations;
    // Sorts by prefix. What is not an association begins with "Varnel_FC_", on which the cutting
    // of the names below relies.
    for (const CIMName& served : servedClasses()) {
        const std::string name = toStd(served);
        (name.starts_with("Assoc_") ? associations : objectClasses).push_back(name);
    }
    Texts dispatched;
    for (const std::string& objectClass : objectClasses) {
        for (const std::string& association : associations) {
            const std::string object = inCase(objectClass, ::tolower);
            const std::string resultClass = inCase(association, ::toupper);
            // Empties the log, so that what is taken after the call was written by that call
            // alone.
            support::takeLog(support::traceLog);
            standin::PathCollector handler;
            server().provider<CIMAssociationProvider>().referenceNames(
                {}, CIMObjectPath("", "root/varnel", object.c_str(), {}), resultClass.c_str(), "", handler);
            // The whole trace of a request that no association took up, with the names as they
            // were sent. The comparison is exact, down to the double blank and the spelling, so a
            // change to these trace texts in the provider makes pairs look dispatched here.
            std::string undispatched = "\n\n\n\nIn referenceNames call, resultClass- ";
            undispatched.append(resultClass).append("\nIn referenceNames  call for ").append(object);
            undispatched.append("\nreferenceNames(main): Returing from referenceNames call...\n");
            // Any other text counts as dispatched. The path has no keys and the handler is not
            // looked at, since only the choice of the association matters, not what it finds.
            if (support::takeLog(support::traceLog) != undispatched) {
                // Cuts the prefixes of 10 and 6 characters, so "Varnel_FC_FCPort" with
                // "Assoc_PortController_FCPort" becomes "FCPort PortController_FCPort", the form
                // of the table.
                dispatched.push_back(objectClass.substr(10).append(" ").append(association.substr(6)));
            }
        }
    }
    Texts expected;
    for (const auto& [objectClass, endsOf] : ends) {
        for (const std::string& association : split(endsOf)) {
            expected.push_back(std::string(objectClass).append(" ").append(association));
        }
    }
    // Guards the table itself: 26 associations with two ends make 52 pairs, and HBA_Target_LUN,
    // with three ends, makes the other 3. A new association needs an entry under each of its ends,
    // and a new number here.
    EXPECT_EQ(expected.size(), 55U);
    EXPECT_THAT(dispatched, testing::UnorderedElementsAreArray(expected));
}

TEST_F(Dispatch, WritesAreRefused)
{
    start();
    auto& provider = server().provider<CIMInstanceProvider>();
    const CIMObjectPath path = pathOf("port1");
    const CIMInstance instance = server().getInstance(path);
    standin::PathCollector handler;
    const Request writes[] = {
        {"createInstance", [&] { provider.createInstance({}, path, instance, handler); }},
        {"modifyInstance", [&] { provider.modifyInstance({}, path, instance, false, {}, handler); }},
        {"deleteInstance", [&] { provider.deleteInstance({}, path, handler); }},
    };
    for (const Request& write : writes) {
        const std::string name = write.name;
        // Drops what came before, including the trace of the getInstance above, so that the next
        // look at the log finds this write alone.
        support::takeLog(support::traceLog);
        // Status 7 is CIM_ERR_NOT_SUPPORTED. All three operations share the wording, deletion and
        // modification included.
        EXPECT_EQ(errorOf(write.run), "7:Varnel_FC_HBAProvider::" + name + " - may not be created manually");
        EXPECT_EQ(support::takeLog(support::traceLog), "In " + name + "  call\n");
        // Runs the write again for the type of the exception, which the text from errorOf does not
        // show.
        EXPECT_THROW(write.run(), CIMNotSupportedException);
    }
    // The refusal comes before the handler is told that processing has begun.
    EXPECT_EQ(handler.processingCalls, 0);
}

TEST_F(Dispatch, APropertyListCutsTheInstancesButNotTheirPaths)
{
    start();
    // One name in the wrong case and one that no class has. The first must match and come back as
    // the class spells it, "Speed"; the second is passed over without an error.
    const CIMPropertyList speed = propertyList({"speed", "Unheard"});
    const Values expected{{"Speed", "2125000000"}};
    EXPECT_EQ(valuesOf(server().getInstance(pathOf("port3"), speed)), expected);
    EXPECT_EQ(valuesOf(server().enumerateInstances("Varnel_FC_FCPort", speed).at(2)), expected);
    // The third port is the only one on the second controller, so three ways to the same instance
    // must give the same single value.
    EXPECT_EQ(valuesOf(server().associators(pathOf("controller2"), {controlledBy}, speed).at(0)), expected);

    // An empty list asks for no properties, unlike a missing list, which asks for all. The paths
    // must still be complete, or the labels would not be found.
    const auto bare = server().associators(pathOf("controller1"), {controlledBy}, propertyList({}));
    ASSERT_EQ(labelsOf(bare), split("port1 port2"));
    // Counts directly, because valuesOf leaves out null properties and would not show any that had
    // stayed behind.
    EXPECT_EQ(bare[0].getPropertyCount(), 0U);

    const CIMPropertyList mode = propertyList({"AccessMode"});
    const CIMInstance link = server().enumerateInstances(controlledBy, mode).at(0);
    EXPECT_THAT(valuesOf(link), ElementsAre(Key("AccessMode")));
    // The instance was cut to one property, yet its path still holds both references, so it can be
    // used to fetch the link again.
    EXPECT_THAT(valuesOf(server().getInstance(link.getPath(), mode)), ElementsAre(Key("AccessMode")));

    // References are not made from the class, and come whole.
    const CIMInstance whole = server().references(pathOf("port1"), {.resultClass = controlledBy}, mode).at(0);
    // Read by index, since the order is checked too and valuesOf would sort by name. A property
    // that is not a reference has no class, so AccessMode ends at its colon.
    Texts properties;
    for (Uint32 index = 0; index < whole.getPropertyCount(); ++index) {
        const CIMConstProperty property = whole.getProperty(index);
        properties.push_back(toStd(property.getName()) + ":" + toStd(property.getReferenceClassName()));
    }
    EXPECT_EQ(properties, split("Dependent:Varnel_FC_FCPort Antecedent:Varnel_FC_PortController AccessMode:"));
}

TEST_F(Dispatch, QualifiersComeOnlyWhenAskedFor)
{
    start();
    standin::InstanceCollector handler;
    for (const bool includeQualifiers : {false, true}) {
        server().provider<CIMInstanceProvider>().getInstance({}, pathOf("host"), includeQualifiers, false, {}, handler);
        // The handler keeps the instances of both rounds, so the last one is that of this round.
        EXPECT_EQ(handler.items.back().getQualifierCount() > 0, includeQualifiers);
    }
}

TEST_F(Dispatch, TheServerIsAskedForTheClassOncePerInstance)
{
    start();
    // Five namespaces mean five fetches: the class is not kept from one instance to the next. The
    // expected map stands in parentheses because the macro would otherwise split it at its comma.
    EXPECT_EQ(classesAskedFor([&] { server().enumerateInstances("Varnel_FC_Namespace"); }),
              (Counts{{"Varnel_FC_Namespace", 5}}));
    EXPECT_EQ(classesAskedFor([&] { server().getInstance(pathOf("port3")); }), (Counts{{"Varnel_FC_FCPort", 1}}));
    // Names are built without the class, so an enumeration of them costs no fetch.
    EXPECT_THAT(classesAskedFor([&] { server().enumerateInstanceNames("Varnel_FC_FCPort"); }), IsEmpty());

    // What a query adds for the association's own class: one fetch for the single link, three for
    // all of them. The other five queries add none, as references are not made from the class.
    const Counts ownClass{{"getInstance", 1}, {"enumerateInstances", 3}};
    for (const Request& query : queries()) {
        // Whatever is asked of this association, it first builds the instances of both ends, two
        // controllers and three ports, and pairs them afterwards.
        Counts expected{{"Varnel_FC_PortController", 2}, {"Varnel_FC_FCPort", 3}};
        if (ownClass.contains(query.name)) {
            expected[controlledBy] = ownClass.at(query.name);
        }
        EXPECT_EQ(classesAskedFor(query.run), expected) << query.name;
    }
}

// The order and number of the calls are part of the expectation, so an additional or repeated call
// to an adapter fails the test.
TEST_F(Dispatch, EachClassAsksTheAdaptersOnlyForWhatItShows)
{
    const struct {
        // Classes listed together are enumerated one by one, and each must make the whole list of
        // calls by itself.
        const char* classes;
        const char* calls; ///< with the port, if the call has one
    } cases[] = {
        {"Varnel_FC_FCPort", "KVGetVersion KVGetVpd0 KVGetHbaDevicePortProperty0 KVGetVersion KVGetVpd1 "
                             "KVGetHbaDevicePortProperty1 KVGetVersion KVGetHbaDevicePortProperty2"},
        {"Varnel_FC_FCPortStatistics", "KVGetStatistics0 KVGetStatistics1 KVGetStatistics2"},
        {"Varnel_FC_Product Varnel_FC_PhysicalPackage Varnel_FC_PortController Varnel_FC_LogicalPortGroup "
         "Varnel_FC_SoftwareIdentity",
         "KVGetVpd0 KVGetVpd1"},
        {"Assoc_Product_PhysicalPackage", "KVGetVpd0 KVGetVpd1 KVGetVpd0 KVGetVpd1"},
        {"Varnel_FC_SCSIProtocolController Varnel_FC_ProtocolEndpoint Varnel_FC_LogicalNetwork Assoc_HBA_Target_LUN",
         ""},
    };
    start();
    for (const auto& each : cases) {
        for (const std::string& className : split(each.classes)) {
            // Begins a new record for each class, so the calls of the one before do not count.
            fabric::recordCalls();
            server().enumerateInstances(className.c_str());
            Texts calls;
            for (const fabric::Call& call : fabric::calls()) {
                // A call with a port reads as its name and the port's number, such as "KVGetVpd0";
                // KVGetVersion has none. Assoc_Product_PhysicalPackage shows the pair 0 and 1
                // twice, once for the products and once for the packages.
                calls.push_back(call.name + (call.port ? std::to_string(*call.port) : ""));
            }
            EXPECT_EQ(calls, split(each.calls)) << className;
        }
    }
}

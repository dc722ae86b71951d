// The trace log. People and scripts read it, so its spelling counts to the byte, slips included.
#include "client.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>

#include <algorithm>
#include <new>

using namespace Pegasus;
using namespace client;
using standin::toStd;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

namespace {

/// One of the example's labels, or a path of the test's own.
struct Object {
    // Neither constructor is explicit, so a test can hand associators() and its siblings a bare
    // label such as "host" and have it looked up by pathOf().
    Object(const char* label) : path(pathOf(label)) {}
    // Takes a path that is already built, such as one that rebound() gives with a changed key.
    Object(CIMObjectPath own) : path(std::move(own)) {}
    CIMObjectPath path;
};

/// Calls the provider directly: the server would put the name of the machine into the paths.
class Trace : public ClientTest {
protected:
    /// The example's first port alone, with a short VPD and one logical unit.
    void SetUp() override
    {
        // The devices are cut down before start(), because the expected texts count on them:
        // OfGetInstance, for one, compares the whole trace and has room for a single port.
        fabric::change([](fabric::Fabric& example) {
            example.ports.resize(1);
            // Both values come back in the traces. "VK" ends the "Product Identifier:" text in
            // vpdRead(), and "ABC12345W" is the key by which software and controllers are paired,
            // so a change here must be made there too.
            example.ports[0].vpd = fabric::vpdImage("VK", {{"SN", "ABC12345W"}});
            // One logical unit gives the one createLunStorageExtent block that
            // HasTheOwnLinesOfEachInstanceClass expects for StorageExtent.
            example.ports[0].targets[0].luns.resize(1);
        });
        start();
        // The first query also completes the start, which writes lines of its own.
        server().enumerateInstanceNames("Varnel_FC_ComputerSystem");
    }

    // Each gives what the request wrote, whether or not it failed.

    std::string getInstance(const CIMObjectPath& path)
    {
        // The path is an argument, so it is complete before traceOf() empties the log. Whatever
        // building it may write is therefore not part of the result.
        return traceOf<standin::InstanceCollector>(
            [&](auto& handler) { instances().getInstance({}, path, false, false, {}, handler); });
    }

    std::string enumerate(const CIMName& className, const CIMPropertyList& properties = {})
    {
        // Capturing by reference is enough here, since traceOf() runs the request before it
        // returns and keeps no copy of it.
        return traceOf<standin::InstanceCollector>([&](auto& handler) {
            instances().enumerateInstances({}, classPath(className), false, false, properties, handler);
        });
    }

    std::string enumerateNames(const CIMName& className)
    {
        return traceOf<standin::PathCollector>(
            [&](auto& handler) { instances().enumerateInstanceNames({}, classPath(className), handler); });
    }

    std::string associators(const Object& object, const CIMName& association, const CIMName& resultClass = {})
    {
        return traceOf<standin::ObjectCollector>([&](auto& handler) {
            associations().associators({}, object.path, association, resultClass, "", "", false, false, {}, handler);
        });
    }

    // Role and result role can be set here, unlike in associators(), because their texts are
    // traced too and a role can make the request fail.
    std::string associatorNames(const Object& object, const CIMName& association, const CIMName& resultClass = {},
                                const String& role = {}, const String& resultRole = {})
    {
        return traceOf<standin::PathCollector>([&](auto& handler) {
            associations().associatorNames({}, object.path, association, resultClass, role, resultRole, handler);
        });
    }

    std::string references(const Object& object, const CIMName& association)
    {
        return traceOf<standin::ObjectCollector>([&](auto& handler) {
            associations().references({}, object.path, association, "", false, false, {}, handler);
        });
    }

    std::string referenceNames(const Object& object, const CIMName& association)
    {
        return traceOf<standin::PathCollector>(
            [&](auto& handler) { associations().referenceNames({}, object.path, association, "", handler); });
    }

private:
    // The provider is asked for at each request and not kept, so a test may unload and start again
    // in its middle, as the one with two cards does.
    CIMInstanceProvider& instances() { return server().provider<CIMInstanceProvider>(); }
    CIMAssociationProvider& associations() { return server().provider<CIMAssociationProvider>(); }
    // The host "client" and the namespace are seen in the trace: the name enumeration writes them
    // as "//client/root/varnel:" and then the class.
    static CIMObjectPath classPath(const CIMName& className) { return {"client", "root/varnel", className, {}}; }

    // Empties the log, runs one request with a new handler of the given type and takes what was
    // written. The handler's contents are dropped, as only the log matters here.
    template <class Handler, class Request>
    static std::string traceOf(Request request)
    {
        // Discards what earlier requests or the start have left, without which the comparisons of
        // whole traces would fail.
        support::takeLog(support::traceLog);
        Handler handler;
        // errorOf() keeps a failure of the request from leaving this function, so that the lines
        // written up to the failure can still be compared.
        errorOf([&] { request(handler); });
        return support::takeLog(support::traceLog);
    }
};

/// The text with the name in place of each "@".
std::string naming(const std::string& name, std::string text)
{
    // The search goes on behind the inserted name, so an "@" within the name itself would stay and
    // could not make the loop endless. With the name "AB", "@: x @" becomes "AB: x @" and then,
    // searched from position 2, "AB: x AB".
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + name.size())) {
        text.replace(at, 1, name);
    }
    return text;
}

// The path as Pegasus spells it, for those lines that repeat the object of the request in full.
std::string pathText(const char* label)
{
    return toStd(pathOf(label).toString());
}

// This line turns up between many other steps. OfGetInstance has it five times for one port: once
// within vpdRead() and four times on its own.
std::string chipType()
{
    return "Inside GetZCP4GbType: Chip Type: 2432\n";
}

// The lines of one successful reading of the VPD. Only the last of them names the caller. The
// caller is added outside naming(), so an "@" in it survives and can be filled in later by the
// test, as HasTheOwnLinesOfEachInstanceClass does.
std::string vpdRead(const std::string& caller)
{
    return "Inside GetHBAVPDData...\n"
           "GetHBAVPDData: pDevice passed is not null...\n" +
           chipType() +
           naming("Varnel_FC_FCPort:GetHBAVPDData",
                  "@: GetZCP4GbType passed...\n"
                  "@: About to call KVGetVpd...\n"
                  "@: KVGetVpd successful...\n"
                  "@: About to call PrintVPD...\n"
                  "@: Inside PrintVPD...\n"
                  "@: About to call PrintVPDField, 0x82...\n@: Inside PrintVPDField...\n"
                  "@: Inside PrintVPDField, g_productId: Product Identifier:VK"
                  "@: About to call PrintVPDField, 0x90/0x91...\n@: Inside PrintVPDField...\n"
                  "@: About to call PrintVPDField, in else...\n@: Inside PrintVPDField...\n" // SN
                  "@: About to call PrintVPDField, in else...\n@: Inside PrintVPDField...\n" // RV
                  "@: About to call PrintVPDField, 0x78...\n@: Inside PrintVPDField...\n") +
           caller + ": VPD data retrieved successfully.\n";
}

// Where the trace of a class goes on after the VPD with one more chip type line, this is the whole
// block. OfGetInstance uses vpdRead() instead and writes its chip type lines out.
std::string serialRead(const std::string& caller)
{
    return vpdRead(caller) + chipType();
}

} // namespace

// Compares the complete trace of one successful request, so a line added, lost or moved anywhere
// on the way to the port fails here.
TEST_F(Trace, OfGetInstance)
{
    EXPECT_EQ(getInstance(pathOf("port1")), "\nVarnel_FC_HBAProvider: In getInstance call\n"
                                            "for ref: " +
                                                pathText("port1") +
                                                "\n"
                                                "In getInstance call for Varnel_FC_FCPort\n"
                                                "Varnel_FC_FCPort::Inside buildInstancesAndReferences\n"
                                                "KVXAPI version: 1.28.0.41\n"
                                                "Varnel_FC_FCPort:createHBAFCPorts:About to get VPD Data...\n" +
                                                vpdRead("Varnel_FC_FCPort:createHBAFCPorts") + chipType() + chipType() +
                                                "Varnel_FC_FCPort:createHBAFCPorts: Option ROM versions retrieved.\n" +
                                                chipType() +
                                                "Port state ok...\n"
                                                "Coming before PortType...\n"
                                                "Coming before PortSpeed...\n" +
                                                chipType() +
                                                "Coming before instance creation...\n"
                                                "Added CreationClassName as property...\n"
                                                "Added DeviceID as property...\n"
                                                "Returning from createHBAFCPorts\n"
                                                "Varnel_FC_FCPort::Returning from buildInstancesAndReferences\n"
                                                "Returing from getInstance call...\n");
}

TEST_F(Trace, OfEnumerateInstances)
{
    // The class is asked for in lower case on purpose. The "classname-" line repeats the client's
    // spelling, while the lines after it carry the provider's own, "Varnel_FC_PortController". The
    // properties are listed in the order in which they were asked for.
    EXPECT_EQ(enumerate("varnel_fc_portcontroller", propertyList({"ElementName", "DeviceID"})),
              "\nVarnel_FC_HBAProvider: In enumerateInstances call\n"
              "\nVarnel_FC_HBAProvider: Enumerating propertyList...\n"
              "Property Name: ElementName\n"
              "Property Name: DeviceID\n"
              "Varnel_FC_HBAProvider(enumerateInstances): classname- varnel_fc_portcontroller\n"
              "In enumerateInstance call for Varnel_FC_PortController\n"
              "In Varnel_FC_PortController::buildVarnelHBAInstances\n" +
                  serialRead("Varnel_FC_PortController:buildVarnelHBAInstances") + "Returning from enumInstances...\n");
}

// Sends the five kinds of request to one association and compares each whole trace. They share the
// middle part, in which the association is constructed and initialized, and differ in what stands
// before and after it.
TEST_F(Trace, OfTheRequestsThatAnAssociationServes)
{
    constexpr const char* association = "Assoc_ComputerSystem_SCSIProtocolController";
    // Puts the shared part between the two given ones and only then fills in the association, so
    // "@" may be used in all three. The constructor is number 1 for the requests that return
    // instances or objects and number 2 for those that return names.
    const auto expected = [](const std::string& before, const char* constructor, const char* after) {
        return naming(association, before + "Inside @ constructor#" + constructor +
                                       "...\n"
                                       "In Varnel_FC_ComputerSystem::enumInstances...\n"
                                       "In Varnel_FC_SCSIProtocolController::buildInstancesAndReferences\n"
                                       "@: Inside buildAssociations.\n"
                                       "@: leaving buildAssociations.\n"
                                       "Leaving initialize...\n" +
                                       after);
    };
    EXPECT_EQ(enumerateNames(association), expected("Varnel_FC_HBAProvider::In enumerateInstanceNames call\n"
                                                    "for ref: //client/root/varnel:@\n"
                                                    "classname- @\n"
                                                    "In enumerateInstanceNames call for @\n",
                                                    "2",
                                                    "@: Inside enumReferences...\n"
                                                    "@: Returning from enumReferences...\n"
                                                    "Returing from enumerateInstanceNames call...\n"));
    // The number in the matching line is that of the end being looked for. The host asks here and
    // role 2 is matched; in the next request the controller asks and role 1 is matched.
    EXPECT_EQ(associators("host", association, "CIM_SCSIProtocolController"),
              expected("In associators call\n"
                       "association class name- @\n"
                       "In associators  call for @\n",
                       "1",
                       "@: inside associators...\n"
                       "@: inside associators, classname- Varnel_FC_ComputerSystem\n"
                       "@::matchRole2Instances: coming inside...\n"
                       "Returning from associators call\n"));
    // Unlike associators, this request writes the class of the object in its first line and the
    // result class in two places.
    EXPECT_EQ(associatorNames("scsi1", association, "CIM_System"),
              expected("In associatorNames call, object's classname- Varnel_FC_SCSIProtocolController\n"
                       "association class name- @\n"
                       "associatorNames: resultClass is - CIM_System\n"
                       "In associatorNames  call for @\n",
                       "2",
                       "@: inside associatorNames...\n"
                       "@: inside associatorNames, classname- Varnel_FC_SCSIProtocolController\n"
                       "@: inside associatorNames, result class- CIM_System\n"
                       "@::matchRole1References: coming inside...\n"
                       "Returing from associatorNames call...\n"));
    // Two breaks in the layout are part of the text: nothing separates the path from "In
    // references", and host name, namespace and class name run together on one line.
    EXPECT_EQ(references("host", association),
              expected("In references call, pathname: \n" + pathText("host") +
                           "In references  call for Varnel_FC_ComputerSystem\n",
                       "1",
                       "@: inside references...\n"
                       "Hostname: 192.0.2.7Namespace: root/varnelClassname: Varnel_FC_ComputerSystem\n"
                       "Returing from references call...\n"));
    // The first line says "resultClass-" but shows the association, here as in the log. The four
    // line ends before it belong to the text as well.
    EXPECT_EQ(referenceNames("host", association),
              expected("\n\n\n\nIn referenceNames call, resultClass- @\n"
                       "In referenceNames  call for Varnel_FC_ComputerSystem\n",
                       "2",
                       "@: inside referenceNames...\n"
                       "referenceNames(main): Returing from referenceNames call...\n"));
}

// Keeps the log readable by line: text from a client must not be able to start a new line in it.
// Each request below carries the text to another place where the provider writes it.
TEST_F(Trace, ShowsAControlCharacterOfAClientsTextAsAQuestionMark)
{
    // The part after the line end reads like a line of the log's own, which is what it would
    // become if the line end were written as it is.
    const std::string control = "line\nIn getInstance call\r\t\x01\x7f\u0085end";
    const std::string shown = "line?In getInstance call?????end";
    // The entries differ in the request, the association and the key that takes the text, since
    // each reaches other lines of the trace.
    const std::function<std::string(const std::string&)> requests[] = {
        [this](const std::string& text) { return getInstance(rebound(pathOf("port1"), "Other", {text})); },
        [this](const std::string& text) {
            return references(rebound(pathOf("port1"), "Other", {text}), "Assoc_PortController_FCPort");
        },
        [this](const std::string& text) {
            return referenceNames(rebound(pathOf("manager"), "Name", {text}), "Assoc_RegisteredProfile_ObjectManager");
        },
        [this](const std::string& text) {
            return referenceNames(rebound(pathOf("driver1"), "InstanceID", {text}),
                                  "Assoc_SoftwareIdentity_RegisteredProfile");
        },
        [this](const std::string& text) {
            return associators(rebound(pathOf("hbaProfile"), "InstanceID", {text}),
                               "Assoc_RegisteredProfile_RegisteredSubProfile");
        },
        [this](const std::string& text) {
            // The "host_" in front makes the text the second part of the id. That is where the
            // serial number stands in the driver's id further down, and it is what the
            // "nodename_key" lines show.
            return associators(rebound(pathOf("bios1"), "InstanceID", {"host_" + text}),
                               "Assoc_SoftwareIdentity_PortController", "CIM_PortController");
        },
        [this](const std::string& text) {
            return associatorNames(rebound(pathOf("bios1"), "InstanceID", {"host_" + text}),
                                   "Assoc_SoftwareIdentity_PortController", "CIM_PortController");
        },
        [this](const std::string& text) {
            return associators(rebound(pathOf("controller1"), "DeviceID", {text}),
                               "Assoc_SoftwareIdentity_PortController", "CIM_SoftwareIdentity");
        },
        [this](const std::string& text) {
            // Here the text is no key of an object but the role and the result role, which are
            // traced on lines of their own.
            const String role = standin::toPegasus(text);
            return associatorNames("initiator1", "Assoc_HBA_Target_LUN", {}, role, role);
        },
    };
    for (const auto& request : requests) {
        request(shown); // so that both find an object to delete
        const std::string traced = request(control);
        EXPECT_THAT(traced, HasSubstr(shown));
        // Text that already has the question marks passes unchanged, so both requests must leave
        // the same trace. This also finds a control character that is replaced in one line but not
        // in another, which the check before would miss.
        EXPECT_EQ(traced, request(shown));
    }

    // The request itself is not changed: a key that the adapter gave a line end is still found by it.
    fabric::change([](fabric::Fabric& example) {
        example.ports[0].vpd = fabric::vpdImage("VK", {{"SN", "ABC\n12345W"}});
    });
    // The path is taken from the provider's own answer and not from a label, so its key holds the
    // line end that was just put into the serial number.
    const CIMObjectPath port = server().enumerateInstanceNames("Varnel_FC_FCPort").at(0);
    std::string portText = toStd(port.toString());
    // Without a line end in the key the replacement below would change nothing, and the rest would
    // pass without showing anything.
    ASSERT_THAT(portText, HasSubstr("ABC\n12345W_"));
    std::ranges::replace(portText, '\n', '?');
    const std::string traced = getInstance(port);
    EXPECT_THAT(traced, HasSubstr("\nfor ref: " + portText + "\n"));
    // The closing line shows that the port was found by the unchanged key. A request that is
    // refused breaks off earlier, as the one for a host without a name does in
    // OfRefusalsAndFailures.
    EXPECT_THAT(traced, EndsWith("Returing from getInstance call...\n"));
}

// Checks how a trace ends, or which line it gains, when a request is refused or a call beneath the
// provider fails. The changes to the devices add up: the port keeps the last state of the loop
// while the later requests run.
TEST_F(Trace, OfRefusalsAndFailures)
{
    constexpr const char* association = "Assoc_FCPort_FCPortStatistics";
    // The closing line still follows the exception here. It is missing further down, where the
    // lookup of a class throws, although the number of the exception can be the same.
    EXPECT_THAT(associatorNames("port1", association, {}, "Stats"),
                EndsWith("result class- \nexception caught #2...\nReturing from associatorNames call...\n"));
    // The host is at neither end of this association. The "(ERROR)" text has no line end, so the
    // closing line continues it.
    EXPECT_THAT(
        associators("host", association),
        EndsWith(naming(association, "@: returning from associators (ERROR)Returning from associators call\n")));
    // No "In associators  call for" line appears: without a result class, this association is
    // passed over and the request just closes. HasTheOwnLinesOfSingleAssociations asks it with
    // "CIM_System" and gets further.
    EXPECT_THAT(associators("host", "Assoc_ComputerSystem_FCPort"),
                EndsWith("association class name- Assoc_ComputerSystem_FCPort\nReturning from associators call\n"));
    EXPECT_THAT(getInstance(rebound(pathOf("host"), "Name", {})),
                EndsWith("In Varnel_FC_ComputerSystem::inside getInstance...\n"));

    // The blank in "other " is part of the text, so state 9 reads "Port state - other ..." while
    // state 2 reads "Port state - Suspended...". A port in order has "Port state ok..." in this
    // place.
    const std::pair<std::uint8_t, const char*> states[] = {{2, "Suspended"}, {3, "Loopdown"}, {9, "other "}};
    for (const auto& state : states) {
        fabric::change([&state](fabric::Fabric& now) { now.ports[0].state = state.first; });
        EXPECT_THAT(enumerateNames("Varnel_FC_FCPort"), HasSubstr(naming(state.second, "\nPort state - @...\nComing")));
    }

    // The three calls fail within the same request. Finding the message of each in one trace shows
    // that none of the failures ends the request.
    for (const char* call : {"KVGetVpd", "KVGetHbaDevicePortProperty", "KVGetStatistics"}) {
        fabric::addScript({.call = call, .status = 1});
    }
    const std::string unread = enumerateNames(association);
    EXPECT_THAT(unread, HasSubstr("KVGetVpd...\nVarnel_FC_FCPort:createHBAFCPorts: VPD data retrieval failed!\n"));
    EXPECT_THAT(
        unread,
        HasSubstr(
            "\nVarnel_FC_FCPort::Failed to get DevicePortProperty, setting PortStatus & PortType to Unknown...\n" +
            chipType()));
    EXPECT_THAT(unread, HasSubstr("\nERROR in getting statistical data...\n"));

    // From here on the lookup of a class throws. The traces reach the end of
    // buildInstancesAndReferences first, so the failure comes after the objects have been
    // collected.
    server().setHooks({.onGetClass = [](const CIMName&) { throw CIMException(CIM_ERR_INVALID_CLASS, ""); }});
    // A CIMException is reported as number 1 and, below, std::bad_alloc as number 2. In between,
    // associators meets the same CIMException but writes nothing about it.
    EXPECT_THAT(associatorNames("port1", association), EndsWith("References\nexception caught #1...\n"));
    EXPECT_THAT(associators("port1", association), EndsWith("Returning from buildInstancesAndReferences\n"));
    server().setHooks({.onGetClass = [](const CIMName&) { throw std::bad_alloc(); }});
    EXPECT_THAT(associatorNames("port1", association), EndsWith("References\nexception caught #2...\n"));
}

// Two associations keep their object after a request and delete it at the next one. If the new
// construction fails, the deleted object must not be remembered, or the following request would
// delete it again.
TEST_F(Trace, AFailedConstructionLeavesNothingToDeleteNextTime)
{
    const auto failingClassLookups = [this](bool fail) {
        // The flag is captured by value because the hook is called long after this function has
        // returned.
        server().setHooks({.onGetClass = [fail](const CIMName&) {
            if (fail) {
                throw CIMException(CIM_ERR_INVALID_CLASS, "");
            }
        }});
    };
    const struct {
        std::function<std::string()> request;
        // Written when the object left by the request before is deleted.
        const char* deletion;
        // Written only once the constructor has finished, so its absence shows that the
        // construction failed.
        const char* afterConstruction;
    } cases[] = {
        {[this] { return associators("initiator1", "Assoc_ComputerSystem_SCSIProtocolEndpointHBA", "CIM_System"); },
         "About to delete SCSIProtocolEndpointHBA... \n", "About to call handler (SCSIProtocolEndpointHBA)... \n"},
        {[this] { return enumerate("Assoc_SoftwareIdentity_RegisteredSubProfile"); }, "Inside destructor...\n",
         "About to call enumInstances...\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.deletion);
        // Leaves an object behind for the failing request to delete. Its own trace is of no
        // interest.
        each.request();
        failingClassLookups(true);
        // Deletes the old object, then fails in the constructor. Both checks are needed: the first
        // proves that there was something to delete, the second that nothing took its place.
        const std::string failed = each.request();
        EXPECT_THAT(failed, HasSubstr(each.deletion));
        EXPECT_THAT(failed, Not(HasSubstr(each.afterConstruction)));

        failingClassLookups(false);
        const std::string next = each.request();
        // The deletion line would appear here if the object deleted by the failed request were
        // still remembered. The check after it shows that the provider has recovered and
        // constructs again.
        EXPECT_THAT(next, Not(HasSubstr(each.deletion)));
        EXPECT_THAT(next, HasSubstr(each.afterConstruction));
    }
}

// The same three messages differ from class to class in a prefix, a blank or a capital. The lists
// name the classes with the rarer or shorter spelling, and a class in none of them gets the
// default.
TEST_F(Trace, SpellsThreeLinesByClass)
{
    // Cuts "Assoc_" (6 characters) or "Varnel_FC_" (10) off the name and looks for the rest as a
    // whole word. So "Varnel_FC_FCPort" is found by "FCPort" but not by "FCPortStatistics" or
    // "ComputerSystem_FCPort".
    const auto among = [](const std::string& name, const std::string& names) {
        return std::ranges::count(split(names), name.substr(name.starts_with("Assoc_") ? 6 : 10)) > 0;
    };
    const std::string prefixed = "Product PhysicalPackage";
    const std::string oneBlankBeforeCall =
        "ComputerSystem PortController FCPort FCPortStatistics LogicalPortGroup SoftwareIdentity "
        "SCSIProtocolController "
        "ComputerSystem_PortController ComputerSystem_SCSIProtocolController ComputerSystem_FCPort ProtocolEndpoint "
        "LogicalNetwork StorageExtent SCSIProtocolEndpointHBA SCSIProtocolEndpointTarget HBA_Target_LUN "
        "ComputerSystem_SCSIProtocolEndpointHBA ComputerSystem_SCSIProtocolEndpointTarget ComputerSystem_StorageExtent";
    const std::string oneBlankAfterInside =
        "PortController_FCPort SCSIProtocolController_FCPort LogicalPortGroup_FCPort FCPort_FCPortStatistics";
    // The four associations of the list above have the capital too. The blank that opens the added
    // text is needed, or "FCPort_FCPortStatistics" would merge with the name after it and neither
    // would be found.
    const std::string capitalLeaving =
        oneBlankAfterInside +
        " SoftwareIdentity_PortController PhysicalPackage_PortController SoftwareIdentity_RegisteredProfile "
        "SoftwareIdentity_RegisteredSubProfile HBA_Target_LUN FCPort_ProtocolEndpoint FCPort_SCSIProtocolEndpointHBA "
        "ComputerSystem_SCSIProtocolEndpointHBA ComputerSystem_SCSIProtocolEndpointTarget";

    for (const CIMName& className : servedClasses()) {
        const std::string name = toStd(className);
        if (name == "Varnel_FC_IndicationFilter") {
            continue; // not served while the discovered resources are
        }
        // The first list that has the class decides. "Varnel_FC_Product" gets the prefix,
        // "Varnel_FC_FCPort" one blank before "call", and "Varnel_FC_Namespace", which is in no
        // list, two. The line end in front keeps the prefixed form from passing as the second one.
        const char* branch = among(name, prefixed) ? "\nVarnel_FC_HBAProvider: In enumerateInstanceNames call for @\n"
                             : among(name, oneBlankBeforeCall) ? "\nIn enumerateInstanceNames call for @\n"
                                                               : "\nIn enumerateInstanceNames  call for @\n";
        EXPECT_THAT(enumerateNames(className), HasSubstr(naming(name, branch)));
        if (name.starts_with("Assoc_")) {
            const std::string trace = enumerate(className);
            EXPECT_THAT(trace, HasSubstr(name + (among(name, capitalLeaving) ? ": Leaving" : ": leaving") +
                                         " buildAssociations.\n"));
            // This line must be the last of the trace, whereas the one about leaving
            // buildAssociations may stand anywhere in it.
            EXPECT_THAT(trace, EndsWith((among(name, oneBlankAfterInside) ? "\nInside " : "\nInside  ") + name +
                                        "::enumInstances...\n"));
        }
    }
}

// Checks each trace from the line that names the class to its end, so a class that writes one line
// more or less than expected fails.
TEST_F(Trace, HasTheOwnLinesOfEachInstanceClass)
{
    // The "@" is still open here. It is filled in with the name of each class only when the texts
    // are compared.
    const std::string serial = serialRead("@:buildInstancesAndReferences");
    const std::string opening = "In @::buildInstancesAndReferences\n";
    const std::string leaving = "@::leaving buildInstancesAndReferences\n";
    const std::string inside = "@::Inside buildInstancesAndReferences\n";
    const std::string returning = "@::Returning from buildInstancesAndReferences\n";
    // The key lists the classes that write the same lines, the value holds those lines.
    // SoftwareIdentity stands apart from Product because it writes nothing on leaving.
    const std::map<std::string, std::string> cases{
        {"Product PhysicalPackage LogicalPortGroup", opening + serial + leaving},
        {"SoftwareIdentity", opening + serial},
        {"FCPortStatistics", inside + "@::Leaving buildInstancesAndReferences\n"},
        {"ObjectManager Namespace CIMXMLCommMech RegisteredProfile RegisteredSubProfile", "In @::enumInstances...\n"},
        {"ProtocolEndpoint",
         inside + "@::creating target ProtocolEndpoint...\n@::creating HBA ProtocolEndpoint...\n" + returning},
        {"LogicalNetwork",
         opening + "In @::returning from buildInstancesAndReferences\nReturning from enumInstances...\n"},
        {"SCSIProtocolEndpointHBA", inside + "@::creating HBA SCSIProtocolEndpointHBA...\n" + returning +
                                        "In @:: returning from enumInstances...\n"},
        {"SCSIProtocolEndpointTarget", inside + "@::creating target SCSIProtocolEndpointTarget...\n" + returning},
        {"StorageExtent", inside +
                              "createLunStorageExtent: coming inside\n"
                              "createLunStorageExtent: LUN name is 16\n"
                              "createLunStorageExtent: returning\n" +
                              returning + "In @::enumInstances: created instance object from class object...\n"},
    };
    for (const auto& [classes, lines] : cases) {
        for (const std::string& shortName : split(classes)) {
            const std::string name = "Varnel_FC_" + shortName;
            EXPECT_THAT(enumerate(name.c_str()), EndsWith(naming(name, "In enumerateInstance call for @\n" + lines)));
        }
    }
}

// Follows single associations through lines that others do not have. The order of the requests
// counts where an association keeps its object, since the first request has none to delete and the
// next one does.
TEST_F(Trace, HasTheOwnLinesOfSingleAssociations)
{
    const char* name = nullptr;
    // The name is captured by reference, so each assignment below changes both the class of the
    // requests and what "@" stands for. It has to be set before the first call, as a null pointer
    // cannot become a string.
    const auto expect = [&name](const std::string& trace, const std::string& lines) {
        EXPECT_THAT(trace, HasSubstr(naming(name, lines)));
    };
    // The one card has three software identities, and each gives its lines once.
    const auto thrice = [](const std::string& lines) { return lines + lines + lines; };

    name = "Assoc_ComputerSystem_FCPort";
    expect(associators("port1", name, "CIM_System"),
           "Varnel_FC_FCPort\n@: inside associators, resultClass- CIM_System\n@::matchRole1Instances");

    name = "Assoc_SoftwareIdentity_PortController";
    // Three software identities meet one controller, and both keys of each pair are the serial
    // number set in SetUp().
    expect(enumerateNames(name), "Associations.\n" +
                                     thrice("@: role1_nodename_key: ABC12345W\n@: role2_nodename_key: ABC12345W\n") +
                                     "@: Leaving");
    // The text ending in "PortController!" has no line end, so the matching line follows directly
    // on it.
    expect(associators("bios1", name, "CIM_PortController"),
           "\n@ (associators): resultClass is PortController!@::matchRole2Instances: coming inside...\n"
           "@::matchRole2Instances:role1_nodename_key = ABC12345W\nReturning");
    expect(associatorNames("bios1", name, "CIM_PortController"),
           "\n@ (associatorNames): resultClass is PortController!@::matchRole2References: coming inside...\n"
           "@::role1_nodename_key: ABC12345W...\n@::role2_nodename_key: ABC12345W...\n@::keys match, appending "
           "reference...\nReturing");
    // The id of "bios3" carries the serial number of another card. The keys differ, so the "keys
    // match" line is missing and the closing line comes at once.
    expect(associatorNames("bios3", name, "CIM_PortController"),
           "@::role1_nodename_key: B52081...\n@::role2_nodename_key: ABC12345W...\nReturing");
    // The same mismatch from the other side: the key of "controller2" is compared with those of
    // the three software identities, and none fits.
    expect(associators("controller2", name, "CIM_SoftwareIdentity"),
           "\n@::matchRole1Instances: coming inside...\n" +
               thrice("@::matchRole1Instances:role1_nodename_key: "
                      "ABC12345W\n@::matchRole1Instances:role2_nodename_key: B52081\n") +
               "Returning");
    expect(associatorNames("controller2", name, "CIM_SoftwareIdentity"),
           thrice("@::matchRole1References:role1_nodename_key: ABC12345W\n@::matchRole1References:role2_nodename_key: "
                  "B52081\n"));

    name = "Assoc_ComputerSystem_CommMech";
    // The server's query writes to the log too, but cannot disturb the trace: it runs either
    // before enumerateNames(), which empties the log first, or after it has taken the text.
    expect(enumerateNames(name), "enumReferences...\n@: class reference- " +
                                     toStd(server().enumerateInstanceNames(name).at(0).toString()) + "\n@: Returning");

    name = "Assoc_RegisteredProfile_ComputerSystem";
    // The message has no line end, so its two occurrences and the following line run together. The
    // message for ServerProfile below does have one.
    expect(enumerateNames(name),
           "\n@: FCHBAProfile not found in InstanceID@: FCHBAProfile not found in InstanceID@: leaving");

    name = "Assoc_RegisteredProfile_ObjectManager";
    expect(enumerateNames(name), "Associations.\n@: ServerProfile not found in InstanceID...\n@: ServerProfile not "
                                 "found in InstanceID...\n@: leaving");
    // The HBA profile gets an empty answer and a line saying so. The server profile, asked next,
    // gets the line for entering the search instead.
    expect(associatorNames("hbaProfile", name),
           "inside...\n@::matchRole2References: returning empty array...\nReturing");
    expect(associatorNames("serverProfile", name), "@::matchRole2References: coming inside...\nReturing");
    expect(referenceNames("manager", name), "referenceNames...\n@: objectName: " + pathText("manager") + "...\n");

    name = "Assoc_RegisteredProfile_RegisteredSubProfile";
    const std::string subProfile = "@::role1_instanceid_key: Varnel_FCInitiatorPortsSubProfile_192.0.2.7\n";
    // The key of the object asked about is written first, then that of the sub-profile it is
    // compared with. For the server profile below, the line about appending is missing.
    expect(associators("hbaProfile", name), "inside...\n@::role2_instanceid_key: Varnel_FCHBAProfile_192.0.2.7\n" +
                                                subProfile + "@::about to append an instance...\n");
    // One colon before "about to append" here, two in the request for instances above.
    expect(associatorNames("hbaProfile", name), subProfile + "@: about to append an instance...\n");
    expect(associators("serverProfile", name), subProfile + "Returning");
    expect(referenceNames("subProfile", name), "referenceNames...\n@: objectName: " + pathText("subProfile") + "...\n");

    name = "Assoc_SoftwareIdentity_RegisteredProfile";
    const std::string driver = "192.0.2.7_ABC12345W_210000AABBCCDD01_Driver\n";
    const std::string profile = "Varnel_ServerProfile_192.0.2.7\n";
    // Three instances are appended for one driver, one for each registered profile.
    expect(associators("driver1", name, "CIM_RegisteredProfile"),
           "inside...\n" + thrice("@::matchRole2Instances: appending an instance...\n") + "Returning");
    expect(associatorNames("driver1", name, "CIM_RegisteredProfile"),
           "inside...\n" + thrice("@::matchRole2References: appending an objectpath...\n") + "Returing");
    // Only the id of the end that asked is filled in; the other stays empty. The match lines spell
    // "instanceid_s12" where the line before has "instanceid_si1".
    expect(referenceNames("driver1", name), "referenceNames...\n@: referenceNames: className- "
                                            "Varnel_FC_SoftwareIdentity\n@: referenceNames: instanceid_si1- " +
                                                driver + "@: referenceNames: instanceid_rp1- \n" +
                                                thrice("@: referenceNames (match): instanceid_s12- " + driver) +
                                                "referenceNames(main)");
    expect(referenceNames("serverProfile", name),
           "@: referenceNames: instanceid_si1- \n@: referenceNames: instanceid_rp1- " + profile +
               thrice("@: referenceNames (match): instanceid_rp2- " + profile));

    // A request deletes the object that the one before left behind.
    name = "Assoc_SoftwareIdentity_RegisteredSubProfile";
    // These three requests must stay in this order. Only the first may find no object, so "About
    // to call constructor" follows directly there, while the second has the destructor in between.
    expect(enumerate(name), "call for @\nAbout to call constructor...\nInside @");
    expect(enumerate(name), "call for @\nInside destructor...\nAbout to call constructor...\nInside @");
    expect(enumerate(name), "initialize...\nAbout to call enumInstances...\nInside  @");
    // The object deleted here was left by the enumeration above, so both kinds of request share
    // the one that is kept.
    expect(associators("subProfile", name, "CIM_SoftwareIdentity"),
           "Inside destructor...\nAbout to create (swid_regsubprofile)... \nInside @");
    expect(associators("subProfile", name, "CIM_SoftwareIdentity"),
           "About to call handler (swid_regsubprofile)... \n@: inside associators...\n"
           "@: inside associators, classname- Varnel_FC_RegisteredSubProfile\n"
           "@: inside associators, result class- CIM_SoftwareIdentity\n@::matchRole1Instances: coming "
           "inside...\nReturning");

    name = "Assoc_ComputerSystem_SCSIProtocolEndpointHBA";
    const std::string construction = "About to call constructor (SCSIProtocolEndpointHBA)... \nInside @";
    // The first request for this association in the test: nothing is deleted before the
    // constructor runs. The second has to delete what this one left.
    expect(associators("initiator1", name, "CIM_System"), "call for @\n" + construction);
    expect(associators("initiator1", name, "CIM_System"),
           "call for @\nAbout to delete SCSIProtocolEndpointHBA... \n@: Inside destructor.\n" + construction);
    expect(associators("initiator1", name, "CIM_System"),
           "\nAbout to call handler (SCSIProtocolEndpointHBA)... \n@: inside associators...\n");
    // The request for names goes straight from initialization to its work, without the line about
    // calling the handler that the request for instances has.
    expect(associatorNames("initiator1", name, "CIM_System"), "initialize...\n@: inside associatorNames, classname- ");

    name = "Assoc_ComputerSystem_SCSIProtocolEndpointTarget";
    expect(associatorNames("target1", name, "CIM_System"), "initialize...\n@: inside associatorNames, classname- ");

    name = "Assoc_HBA_Target_LUN";
    // This association has three ends, and the function called depends on which of them asks: the
    // initiator is role 1, the target role 2 and the disk role 3, and the other two roles are
    // matched. The roles "Near" and "Far" are merely repeated in the trace.
    expect(associatorNames("initiator1", name, {}, "Near", "Far"),
           "result class- \n@: inside associatorNames, role- Near\n@: inside associatorNames, resultRole- Far\n"
           "@::matchRole2Role3References_forRole1: coming inside...\n");
    expect(associators("target1", name), "\n@::matchRole1Role3Instances_forRole2: coming inside...\n");
    expect(associators("disk1a", name), "\n@::matchRole1Role2Instances_forRole3: coming inside...\n");
}

// With one card, the pairs of keys would come in the same order whichever of the two loops is the outer one.
TEST_F(Trace, OfTheKeysOfEachPairOfSoftwareAndControllerOfTwoCards)
{
    // SetUp() has already started with a single port. The provider is unloaded and the example
    // restored, so that the second start finds both cards.
    unload();
    fabric::reset();
    fabric::change([](fabric::Fabric& example) { example.ports.erase(example.ports.begin() + 1); });
    start();
    // The lines for the software of one card against the controller of one card. Its three pairs
    // are alike, as the keys hold only the serial number.
    const auto keys = [](const std::string& software, const std::string& controller) {
        const std::string pair = "@: role1_nodename_key: " + software + "\n@: role2_nodename_key: " + controller + "\n";
        return pair + pair + pair; // driver, firmware and BIOS
    };
    const char* name = "Assoc_SoftwareIdentity_PortController";
    // The controller changes last, so its loop is the outer one: the software of both cards is
    // paired with the first controller and then with the second, 2 x 3 x 2 = 12 pairs. With the
    // loops exchanged, the second and third groups would change places. The text on either side of
    // the groups leaves no room for further pairs.
    EXPECT_THAT(
        enumerateNames(name),
        HasSubstr(naming(name, "Associations.\n" + keys("ABC12345W", "ABC12345W") + keys("B52081", "ABC12345W") +
                                   keys("ABC12345W", "B52081") + keys("B52081", "B52081") + "@: Leaving")));
}

// These go through the real HBA API wrapper library.
#include "core/fabric_scan.h"

#include "core/library_call.h"
#include "core/oss.h"
#include "core/preferences.h"
#include "core_fixture.h"

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using fabric::Script;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* scanningOn = "node.agent.fabric.scanning.enable=1\n";
constexpr const char* withSecretFile = "node.agent.fabric.switch.secret.file=secret\n";
constexpr std::uint32_t beaconOn = 0x01ED0017;

std::string hex(const Wwn& name)
{
    // The expected tables hold names in this form, upper case without a prefix, while the log
    // writes the same names in lower case after 0x.
    return HexText(name, HexStyle::key);
}

/// Modes that let the group or others at the secret file, which the provider refuses. Windows keeps such rights in
/// the file's access control list, which the provider leaves to the administrator, and no mode gives them there.
std::vector<unsigned> modesOpenToOthers()
{
#ifdef _WIN32
    // An empty list simply adds no refusal cases to the test that loops over it.
    return {};
#else
    // 0640 lets the group read and 0602 lets others write but not read, so a write right alone
    // must be enough for a refusal.
    return {0640, 0602};
#endif
}

/// A line for each record of the table's slot.
std::string describeSlot(std::size_t slot)
{
    // The whole slot becomes one text, with ports indented by one space and attached ports by two,
    // so a single comparison catches a record that is extra, absent or out of order.
    std::string text;
    for (const FabricElement& element : GetFabricDeviceList().at(slot)) {
        text += FormatText("element %s type %d domain %d ports %u serial '%s' beacon %d addresses %u\n",
                           hex(element.name).c_str(), element.elementType, element.domainId, element.portCount,
                           element.serialNumber.c_str(), static_cast<int>(element.beaconState),
                           static_cast<unsigned>(element.managementAddresses.size()));
        for (const FabricPort& port : element.ports) {
            text += FormatText(" port %s node %s module %x tx %x type %x state %x number %u\n",
                               hex(port.portWWN).c_str(), hex(port.nodeWWN).c_str(), port.moduleType, port.txType,
                               port.portType, port.portState, port.physicalPortNumber);
            for (const FabricAttachedPort& other : port.attachedPorts) {
                text +=
                    FormatText("  attached %s node %s type %d '%s' serial '%s' beacon %d\n", hex(other.portWWN).c_str(),
                               hex(other.nodeWWN).c_str(), other.deviceType, other.product.c_str(),
                               other.serialNumber.c_str(), static_cast<int>(other.beaconState));
            }
        }
    }
    return text;
}

/// One adapter, which sees a tape drive; both are attached to a switch.
class FabricScan : public CoreTest {
protected:
    FabricScan() : CoreTest(scanningOn)
    {
        support::writeFile("agent.properties", withSecretFile);
        // The switch below expects m_secret alone, so a log-in works only if the provider stops at
        // the end of the first line.
        support::writeFile("secret", m_secret + "\nnot part of it\n");
        // Without these rights the provider would refuse the file, and the tests that expect a
        // beacon state from the switch would fail.
        fs::permissions("secret", fs::perms::owner_read | fs::perms::owner_write);

        fabric::Port port = makePort(1, {makeTarget(1)});
        // Vendor, product and revision fill their SCSI inquiry fields of 8, 16 and 4 bytes
        // completely. No padding or terminator separates them, so a reader has to go by the field
        // widths.
        port.targets[0].luns = {
            {.deviceType = 1, .vendor = "ACMETAPE", .product = "Sixteen letters.", .revision = "2.05"}};
        m_fabric.ports = {port};
        // The first port leads to the adapter and the second to the tape drive. The number 0x0102
        // needs both of its bytes: it must come out as 258, whereas its low byte alone would give
        // 2, the number of the other port.
        m_fabric.switches = {
            {.name = 0x1000AABB00000100,
             .domainId = 7,
             .managementAddresses = {"http://192.0.2.20", "snmp://192.0.2.21"},
             .secret = m_secret,
             .ports = {{.portWWN = 0x2001AABB00000100, .number = 0x0102, .attached = {port.portWWN}},
                       {.portWWN = 0x2002AABB00000100, .number = 2, .attached = {port.targets[0].portWWN}}}}};
    }

    /// Builds the inventory and then makes a pass, which may leave nothing open and never show the secret.
    void pass(std::vector<Script> scripts = {})
    {
        // The scripts are replaced as a whole, so a failure set up for one pass does not linger in
        // the next. Other changes to m_fabric do carry over.
        m_fabric.scripts = std::move(scripts);
        scan(m_fabric);
        // The two captures are nested because the code under test reports in two places, through
        // the log and on standard output, and tests compare them separately.
        m_log = logOf([this] { m_output = support::standardOutputOf(RebuildFabricDeviceListIfEnabled); });
        EXPECT_EQ(fabric::openHandles().hbaApiAdapters, 0U);
        EXPECT_EQ(fabric::openHandles().switchConnections, 0U);
        EXPECT_THAT(m_log + m_output, Not(HasSubstr(m_secret)));
    }

    /// The wrapper remembers every adapter that it has been told of, with or without a name, until it is unloaded.
    static void reloadHbaApi()
    {
        // A test that removes or reorders adapters after a pass has to call this before the next
        // one, or the wrapper would still list the adapters it knew.
        HBA_FreeLibrary();
        EXPECT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    }

    // Looks at the first element of the first adapter's slot; at() throws if the slot is empty, so
    // a lost element fails the test.
    static const FabricElement& element() { return GetFabricDeviceList()[0].at(0); }

    // Differs from run to run, so finding it in the log or the output means that it leaked and not
    // that some fixed text happened to match.
    const std::string m_secret = "s" + std::to_string(std::random_device()()) + std::to_string(std::random_device()());
    fabric::Fabric m_fabric;
    std::string m_log;
    std::string m_output;
};

TEST_F(FabricScan, TheTableAfterAFabricWalk)
{
    m_fabric.ports.push_back(makePort(2, {makeTarget(2)}));
    m_fabric.ports[1].serial = "SECOND";
    m_fabric.ports[1].beaconControl = beaconOn;
    auto& ports = m_fabric.switches[0].ports;
    // One port leads to three kinds of name: an adapter of this host, a target that an adapter
    // sees, and a name that neither knows. The last stays at type 99 without a node name.
    ports.push_back({.portWWN = 0x2003AABB00000100,
                     .state = 2,
                     .attached = {0x210000AABBCCDD02, 0x5000AABB00000021, 0x5000AABB000000F1}});
    ports.push_back(
        {.portWWN = 0x2004AABB00000100, .moduleType = 3, .txType = 4, .type = 0x84, .attached = {0x210000AABBCCDD02}});
    // This switch has no management address, so there is nothing to log in to and its beacon stays
    // undetermined, printed as 100.
    m_fabric.switches.push_back({.name = 0x1000AABB00000200, .type = 2, .domainId = 8});

    // Repeating the pass shows that a rebuild replaces the slot's records: if it appended them,
    // the second round would already list each switch twice.
    for (int round = 0; round < 3; ++round) {
        pass();
        EXPECT_EQ(describeSlot(0), R"(element 1000AABB00000100 type 1 domain 7 ports 4 serial '' beacon 0 addresses 2
 port 2001AABB00000100 node 0000000000000000 module 6 tx 2 type 81 state 1 number 258
  attached 210000AABBCCDD01 node 0000000000000000 type 99 '' serial 'ABC12345W' beacon 0
 port 2002AABB00000100 node 0000000000000000 module 6 tx 2 type 81 state 1 number 2
  attached 5000AABB00000011 node 5000AABB00000010 type 1 'Sixteen letters.' serial '' beacon 0
 port 2003AABB00000100 node 0000000000000000 module 6 tx 2 type 81 state 2 number 0
  attached 210000AABBCCDD02 node 0000000000000000 type 99 '' serial 'SECOND' beacon 1
  attached 5000AABB00000021 node 5000AABB00000020 type 0 '' serial '' beacon 0
  attached 5000AABB000000F1 node 0000000000000000 type 99 '' serial '' beacon 1
 port 2004AABB00000100 node 0000000000000000 module 3 tx 4 type 84 state 1 number 0
  attached 210000AABBCCDD02 node 0000000000000000 type 99 '' serial '' beacon 0
element 1000AABB00000200 type 2 domain 8 ports 0 serial '' beacon 100 addresses 0
)");
        // Each adapter has a slot of its own, and the second one finds the same two switches from
        // its side.
        EXPECT_EQ(GetFabricDeviceList()[1].size(), 2U);
    }
}

TEST_F(FabricScan, TheTableAfterAnAdapterOnlyWalk)
{
    // Without a switch the element list is rejected, and the adapter itself becomes the element:
    // no name, type 99, its own port, and the targets it sees as attached ports.
    m_fabric.switches.clear();
    // A reference into m_fabric, so the changes made to it further down take effect in the next
    // pass.
    fabric::Port& port = m_fabric.ports[0];
    // Fills the 64 characters that the HBA API has for a serial number, which leaves no room for a
    // terminator. The whole text must still arrive, and nothing after it.
    port.serial = std::string(64, 'S');
    port.beaconControl = beaconOn;
    port.targets.insert(port.targets.end(), {makeTarget(2), makeTarget(3), makeTarget(4)});
    // Target 2 fails at its port attributes and is left out of the table. Targets 3 and 4 fail
    // only at the inquiry, so they stay, with type 0 and no product. The sense byte 0xFB is
    // reported as key b, its low four bits.
    pass({{.call = "HBA_GetDiscoveredPortAttributes", .target = 0x5000AABB00000021, .status = 1},
          {.call = "HBA_SendScsiInquiry", .target = 0x5000AABB00000031, .status = 0x1A},
          {.call = "HBA_SendScsiInquiry", .target = 0x5000AABB00000041, .sense = fabric::Sense{0xFB}}});

    // In the HBA API 5 is an N_Port and 2 is online.
    EXPECT_EQ(describeSlot(0),
              "element 0000000000000000 type 99 domain 0 ports 1 serial '" + port.serial + R"(' beacon 1 addresses 0
 port 210000AABBCCDD01 node 200000AABBCCDD01 module 0 tx 0 type 5 state 2 number 0
  attached 5000AABB00000011 node 5000AABB00000010 type 1 'Sixteen letters.' serial '' beacon 0
  attached 5000AABB00000031 node 5000AABB00000030 type 0 '' serial '' beacon 0
  attached 5000AABB00000041 node 5000AABB00000040 type 0 '' serial '' beacon 0
)");
    EXPECT_THAT(m_output, HasSubstr("GetInterconnectElementList Command Response 0x8001 - Reason Code 9\n"));
    EXPECT_THAT(m_output, testing::EndsWith("\tHBA_SendScsiInquiry: Status Error 1a.\n"
                                            "\t SenseKey value from SenseBuffer returned : b \r\n "));
    // On this walk a failed inquiry is reported on standard output alone; on the walk through a
    // switch the log tells of it too.
    EXPECT_THAT(m_log, Not(HasSubstr("HBA_SendScsiInquiry")));

    // A control value of 0 must read as undetermined and not as off.
    port.beaconControl = 0;
    pass();
    EXPECT_EQ(element().beaconState, BeaconState::undetermined);
    // The control value is on again, but an adapter that is not supported cannot be found by its
    // name, so its beacon stays undetermined.
    port.supported = false;
    port.beaconControl = beaconOn;
    pass();
    EXPECT_EQ(element().beaconState, BeaconState::undetermined);
    EXPECT_THAT(m_log, HasSubstr("Error: Unable to Find an Adapter based on the WWN.\n"));
}

TEST_F(FabricScan, TheReportAndTheLog)
{
    // Byte 0 holds two fields: 0x2C has 0x0C in its low five bits, the type, and 1 in its top
    // three, the qualifier. Byte 36 comes directly after the revision, so an X behind 2.05 would
    // mean that the field was read too far.
    pass({{.call = "HBA_SendScsiInquiry", .answer = {{0, {0x2C, 0xFF}}, {36, {'X'}}}}});
    const std::string stars = std::string(60, '*') + "\n";
    EXPECT_EQ(m_output, "***Rebuilding Device List.\n"
                        "  Parsed Switch IP address: 192.0.2.20\n"
                        "Calling GetBeacon.\n" +
                            stars +
                            "\n"
                            "\t Device Type                  : c \r\n "
                            "\t DeviceTypeQualifier          : 1 \r\n "
                            "\t DeviceTypeModifier           : ef \r\n "
                            "\t Vendor Id                    : ACMETAPE \r\n "
                            "\t Product Id                   : Sixteen letters. \r\n "
                            "\t Product Revision level       : 2.05 \r\n " +
                            stars);
    EXPECT_EQ(m_log, "Info: Processing varnel-hba-0\r\n\n"
                     "Debug: Unable to find port attributes for WWPN 0x210000aabbccdd01  Type:  99\n\n"
                     "Debug: Found HBA WWPN 0x210000aabbccdd01\n\n"
                     "Debug: Matching HBA WWPN 0x210000aabbccdd01\n\n"
                     "Debug: Got adapter serial number:  ABC12345W, number:  0.\n\n"
                     "Debug: For attached WWPN 0x210000aabbccdd01\n\n");

    // Everything is taken away after a successful pass, so the empty slot checked below also shows
    // that the old records were cleared.
    m_fabric = {};
    reloadHbaApi();
    pass();
    EXPECT_EQ(m_output, "***Rebuilding Device List.\nNo Fibre Channel Adapters found \n");
    EXPECT_EQ(describeSlot(0), "");

    // The fixture's base was given the setting that turns scanning on. Once the preferences are
    // initialized again without it, a pass must not print even its opening line.
    OSSInitPreferences();
    pass();
    EXPECT_EQ(m_output, "") << "scanning is off now";
}

TEST_F(FabricScan, TheRequestsOfTheEightQueries)
{
    // With one port left, each query is sent exactly once, and the list below is also their order.
    m_fabric.switches[0].ports.resize(1);
    pass();
    Texts requests;
    for (const fabric::Call& call : fabric::calls("HBA_SendCTPassThru")) {
        requests.push_back(HexText(call.request, HexStyle::key) + " " + std::to_string(call.answerSize));
    }
    // Each request starts with a 16-byte header that has the command in bytes 8 and 9. All but the
    // first add the 8-byte name they ask about, five in all for the switch's level and three for
    // the port. The second number is the room for the answer: 416 is 16 for the header, 4 for the
    // count and 33 entries of 12 bytes.
    EXPECT_THAT(requests, testing::ElementsAre("01000000FA0100000101000000000000 416",
                                               "01000000FA01000001110000000000001000AABB00000100 20",
                                               "01000000FA01000001120000000000001000AABB00000100 20",
                                               "01000000FA01000001160000000000001000AABB00000100 8212",
                                               "01000000FA01000001180000000000001000AABB00000100 3104",
                                               "01000000FA01000001220000000000002001AABB00000100 20",
                                               "01000000FA01000001260000000000002001AABB00000100 24",
                                               "01000000FA01000001240000000000002001AABB00000100 3104"));
}

TEST_F(FabricScan, AQueryThatFailsOrIsRejectedCostsOnlyItsOwnItem)
{
    // The two failures have different texts: a bad status on the type or domain query is reported
    // under List, while a rejection names the query. The table column is the same for both.
    const struct {
        std::string query;
        std::string inStatusError;
        std::string inRejection;
        // What must remain visible: the failed item falls back to 0, undetermined or an empty
        // list, and its neighbours keep their values. Only a failed ElementList gives up the
        // switch, and the adapter becomes the element instead.
        std::string table;
    } cases[] = {
        {"ElementList", "List", "List", "type 99 domain 0 ports 1"},
        {"ElementType", "List", "Type", "type 0 domain 7 ports 2"},
        {"DomainId", "List", "DomainID", "type 1 domain 0 ports 2"},
        {"ManagementAddresses", "ManagementAddressList", "ManagementAddressList",
         "ports 2 serial '' beacon 100 addresses 0"},
        {"PortList", "List", "PortType", "ports 0 serial '' beacon 0 addresses 2"},
        {"PhysicalPortNumber", "PhyscalPortNumber", "PhyscalPortNumber", "state 1 number 0\n  attached"},
        {"PortState", "PortState", "PortState", "type 81 state 0 number 258\n  attached"},
        {"AttachedPorts", "AttachedPorts", "AttachedPorts", "number 258\n port"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.query);
        const std::string call = "HBA_SendCTPassThru/" + row.query;
        // A complete answer comes along with the bad status and must be ignored. With times at 1
        // only the first such query fails, so the second port still gets its data.
        pass({{.call = call, .times = 1, .status = 0x0C, .stillAnswers = true}});
        // Comparing all matching lines, and not searching for one, shows that no other query
        // complained.
        EXPECT_EQ(linesWith(m_output, "GetInterconnect"),
                  "GetInterconnectElement" + row.inStatusError + " - Status Error c\n");
        EXPECT_THAT(describeSlot(0), HasSubstr(row.table));

        pass({{.call = call, .times = 1, .reject = 0x0B}});
        EXPECT_EQ(linesWith(m_output, "GetInterconnect"),
                  "GetInterconnectElement" + row.inRejection + " Command Response 0x8001 - Reason Code b\n");
        EXPECT_THAT(describeSlot(0), HasSubstr(row.table));
    }
}

TEST_F(FabricScan, AListEndsWithItsResponseWhateverItClaims)
{
    std::vector<Script> lies;
    for (const std::string query : {"ElementList", "ManagementAddresses", "PortList", "AttachedPorts"}) {
        // Bytes 16 to 19 of the answer hold the entry count, here raised to 0xFFFFFFFF. Each lie
        // is told once, so the further elements and ports do not grow as well.
        lies.push_back({.call = "HBA_SendCTPassThru/" + query, .times = 1, .answer = {{16, {0xFF, 0xFF, 0xFF, 0xFF}}}});
    }
    pass(lies);
    // The limits follow from the room for the answers, less 20 bytes of header and count: (416 -
    // 20) / 12 = 33 elements, (8212 - 20) / 256 = 32 addresses and (3104 - 20) / 12 = 257 ports.
    EXPECT_EQ(GetFabricDeviceList()[0].size(), 33U);
    EXPECT_EQ(element().managementAddresses.size(), 32U);
    EXPECT_EQ(element().ports.size(), 257U);
    EXPECT_EQ(element().ports.at(0).attachedPorts.size(), 257U);
}

TEST_F(FabricScan, AnAdapterThatClaimsEveryPortIsAskedOfNoMoreThanItCanCount)
{
    m_fabric.switches.clear();
    pass({{.call = "HBA_GetAdapterPortAttributes",
           .answer = {{offsetof(HBA_PORTATTRIBUTES, NumberofDiscoveredPorts), {0xFF, 0xFF, 0xFF, 0xFF}}}}});
    // The claim of 0xFFFFFFFF ports is cut to 0xFFFF queries. Those beyond the one real target
    // find nothing and add no record.
    EXPECT_EQ(fabric::calls("HBA_GetDiscoveredPortAttributes").size(), 0xFFFFU);
    EXPECT_EQ(element().ports.at(0).attachedPorts.size(), 1U);
}

TEST_F(FabricScan, AdaptersBeyondTheTableAreNotScanned)
{
    m_fabric = {};
    // The table has 32 slots, so the adapter with index 32 is the first one without a place.
    for (std::uint32_t n = 0; n < 33; ++n) {
        m_fabric.ports.push_back(makePort(n));
    }
    pass();
    EXPECT_EQ(GetFabricDeviceList().at(31).size(), 1U);
    // With no switch, no attached port is searched for among the adapters, so none is opened a
    // second time and 32 opens mean one for each slot.
    EXPECT_EQ(fabric::calls("HBA_OpenAdapter").size(), 32U);
}

TEST_F(FabricScan, AFailureOfTheHbaApiIsLogged)
{
    const std::string which = ":  varnel-hba-0, number:  0.\n\n";
    const struct {
        const char* call;
        std::uint32_t skip; // 1: the call that looks for an attached port among the host's adapters
        std::string log;
        // Failing to open the adapter for the walk leaves its slot empty. The other failures
        // happen after that and still leave the switch in the table.
        std::size_t elements;
    } cases[] = {
        {"HBA_OpenAdapter", 0, "Error: Unable to open the specified adapter" + which, 0},
        {"HBA_OpenAdapter", 1, "Error: Unable to open the specified adapter" + which, 1},
        {"HBA_GetAdapterPortAttributes", 0, "Error: Unable to get adapter port attributes" + which, 1},
        {"HBA_GetAdapterAttributes", 0, "Error: Unable to get adapter attributes" + which, 1},
        {"HBA_SendScsiInquiry", 0,
         "Debug: Unable to complete HBA_SendScsiInquiry for WWPN 0x5000aabb00000011  Type:  99\n\n", 1},
    };
    for (const auto& row : cases) {
        pass({{.call = row.call, .skip = row.skip, .status = 1}});
        EXPECT_THAT(m_log, testing::EndsWith(row.log));
        EXPECT_EQ(GetFabricDeviceList()[0].size(), row.elements) << row.log;
    }

    // The new adapter goes in front and takes number 0, which moves the first one to number 1. The
    // wrapper has to be reloaded to see this order.
    m_fabric.ports.insert(m_fabric.ports.begin(), makePort(2));
    reloadHbaApi();
    pass({{.call = "HBA_GetAdapterName", .port = 0, .status = 1}});
    const std::string noName = "Unable to get the adapter name from the specified adapter number:  0.\n\n";
    // Without a name the walk still tries to open the adapter, by an empty name, and that fails
    // too.
    EXPECT_THAT(m_log, testing::StartsWith("Debug: " + noName +
                                           "Error: Unable to open the specified adapter:  , number:  0.\n\n"));
    // The search among the adapters reports the same lack of a name as an error, then goes on to
    // the next adapter and finds it.
    EXPECT_THAT(m_log, HasSubstr("Error: " + noName + "Debug: Found HBA"));
    EXPECT_EQ(describeSlot(0), "");
}

TEST_F(FabricScan, AStopClosesTheAdaptersThatAreOpen)
{
    // The steps of pass() are written out here, because the rebuild throws and the checks that
    // follow it there would not be reached.
    scan(m_fabric);
    // The first port of the switch leads back to the adapter, which is then opened a second time.
    std::size_t openWhenStopped = 0;
    fabric::observeCalls([&](const fabric::Call& call) {
        if (call.name == "HBA_GetAdapterPortAttributes") {
            // Counted before the stop is requested, while the adapter being walked and the one
            // opened by the search are both held.
            openWhenStopped = fabric::openHandles().hbaApiAdapters;
            OSSStop();
        }
    });
    EXPECT_THROW(support::standardOutputOf(RebuildFabricDeviceListIfEnabled), CoreStopping);
    // The observer holds a reference to a local variable, so it has to be removed before the test
    // returns.
    fabric::observeCalls({});
    EXPECT_EQ(openWhenStopped, 2U);
    EXPECT_EQ(fabric::openHandles().hbaApiAdapters, 0U);
}

TEST_F(FabricScan, TheSwitchsBeacon)
{
    // An answer of 1 means on and 2 means off; 0 and 5 are neither and must not be taken for off.
    for (const auto& [answer, state] : {std::pair{1U, 1}, {2U, 0}, {0U, 100}, {5U, 100}}) {
        m_fabric.switches[0].beacon = answer;
        pass();
        EXPECT_EQ(static_cast<int>(element().beaconState), state) << answer;
    }

    const std::string unable = "Debug: Unable to get the Beacon State.\n\n";
    m_fabric.switches[0].beacon = 1;
    // The switch answers that its beacon is on, but the call reports a failure, and then the
    // answer does not count.
    pass({{.call = "vsw_swSwitchGetBeacon", .status = 1, .stillAnswers = true}});
    EXPECT_EQ(element().beaconState, BeaconState::undetermined);
    EXPECT_THAT(m_log, HasSubstr(unable));

    // The switch now wants another user than the one the provider uses when no setting names one,
    // so the connection itself fails.
    m_fabric.switches[0].user = "operator";
    pass();
    EXPECT_EQ(element().beaconState, BeaconState::undetermined);
    EXPECT_THAT(m_log, HasSubstr("Error: Connection error: 102\n" + unable));

    // The file is rewritten as a whole, so the setting for the secret file has to be repeated next
    // to the user. The secret now ends in a carriage return and a line feed, and both must be cut
    // off for the log-in to work.
    support::writeFile("agent.properties", std::string(withSecretFile) + "node.agent.fabric.switch.user=operator\n");
    support::writeFile("secret", m_secret + "\r\n");
    pass();
    EXPECT_EQ(element().beaconState, BeaconState::on);
}

TEST_F(FabricScan, OnlyAnAddressThatCanBeParsedGetsALogIn)
{
    const struct {
        std::string text;
        // Replaces the length that the switch would report. The first address has 17 characters,
        // so a length of 16 loses the last one, while 255 goes past its end and the text must stop
        // at its terminator.
        std::uint8_t length;
        // The host is what follows the double slash, and a scheme is not required. Without the
        // slashes or with nothing behind them no log-in is made, and the switch's second address
        // is not tried instead.
        Texts logIns;
    } cases[] = {
        {"http://192.0.2.20", 16, {"192.0.2.2"}},
        {"http://192.0.2.20", 255, {"192.0.2.20"}},
        {"//" + std::string(253, 'a'), 255, {std::string(253, 'a')}},
        {"http://192.0.2.20", 0},
        {"192.0.2.20", 10},
        {"http:/", 6},
        {"http://", 255},
        {std::string(254, 'a') + "/", 255},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        m_fabric.switches[0].managementAddresses[0] = row.text;
        // Byte 20 is the length byte of the first address, directly after the 16-byte header and
        // the 4-byte count.
        pass({{.call = "HBA_SendCTPassThru/ManagementAddresses", .answer = {{20, {row.length}}}}});
        Texts logIns;
        for (const fabric::Call& call : fabric::calls("vsw_IPConnect")) {
            logIns.push_back(call.address);
        }
        EXPECT_EQ(logIns, row.logIns);
        // An address that cannot be used costs the beacon alone; the walk over the ports goes on.
        EXPECT_EQ(element().ports.size(), 2U);
    }
}

TEST_F(FabricScan, NoLogInIsTriedWithoutAPrivateSecret)
{
    const std::string setting = "node.agent.fabric.switch.secret.file";
    const std::string refused =
        "Error: Refusing the file named by " + setting + ": group or others have access to it.\n";
    struct Case {
        std::string settings;
        std::string content;
        unsigned mode;
        // Empty where the provider stays silent: no file is named, or the file's first line is
        // empty.
        std::string error;
    };
    // The third row gives the secret itself as the file's name. The error therefore names the
    // setting and not its value, which pass() would find in the log.
    std::vector<Case> cases = {
        {"", m_secret, 0600},
        {withSecretFile, "\n" + m_secret, 0600},
        {setting + "=" + m_secret, m_secret, 0600, "Error: Unable to open the file named by " + setting + ".\n"},
    };
    for (const unsigned mode : modesOpenToOthers()) {
        // The content is right in these rows, so the mode alone must lead to the refusal.
        cases.push_back({withSecretFile, m_secret, mode, refused});
    }
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases.data());
        support::writeFile("agent.properties", row.settings);
        support::writeFile("secret", row.content);
        // Set again for each row, because the file keeps its mode from the row before when it is
        // rewritten.
        fs::permissions("secret", static_cast<fs::perms>(row.mode));
        pass();
        EXPECT_THAT(fabric::calls("vsw_IPConnect"), IsEmpty());
        EXPECT_EQ(element().beaconState, BeaconState::undetermined);
        EXPECT_THAT(m_output, HasSubstr("Calling GetBeacon.\n"));
        // The text before the error is the end of the line that names the adapter, and the
        // beacon's message follows directly. A row without an error thus also shows that nothing
        // was logged in between.
        EXPECT_THAT(m_log, HasSubstr("\r\n\n" + row.error + "Debug: Unable to get the Beacon State.\n\n"));
    }
}

} // namespace

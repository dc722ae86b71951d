// What the instance classes say of the adapters and of what those see.
#include "client.h"

#include <numeric>

using namespace Pegasus;
using namespace client;
using standin::toPegasus;
using standin::toStd;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

namespace {

using Instances = ClientTest;

/// A card with one port, whose names end in the number.
fabric::Port card(std::uint64_t number, const std::string& serial)
{
    // The two names differ only in their leading 0x20 or 0x21: card 1 has node 2000000000000001
    // and port 2100000000000001, which the expected DeviceIDs below spell out.
    return {.nodeWWN = 0x2000'0000'0000'0000 + number, .portWWN = 0x2100'0000'0000'0000 + number, .serial = serial};
}

/// The seven counters that an adapter keeps are the first, in this order; the rest are zero.
Values statistics(const char* portName, Texts counts)
{
    // Counts are matched to these names by position, so moving a name into or out of the first
    // seven would check the wrong counter.
    const Texts counters = split(
        "LIPCount LinkFailures LossOfSyncCounter LossOfSignalCounter PrimitiveSeqProtocolErrCount "
        "InvalidTransmissionWords CRCErrors BytesTransmitted BytesReceived PacketsTransmitted PacketsReceived NOSCount "
        "ErrorFrames DumpedFrames FramesTooShort FramesTooLong AddressErrors BufferCreditNotProvided DelimiterErrors "
        "EncodingDisparityErrors LinkResetsReceived LinkResetsTransmitted MulticastFramesReceived "
        "MulticastFramesTransmitted");
    // Missing counts become "0", and an empty list makes all 24 counters zero, which is what a
    // port with a failed read has to show. With "2 1 3 1 0 14 0", LIPCount is 2,
    // InvalidTransmissionWords is 14, and BytesTransmitted and all after it are 0.
    counts.resize(counters.size(), "0");
    Values values{{"ElementName", portName}};
    for (std::size_t index = 0; index < counters.size(); ++index) {
        values[counters[index]] = counts[index];
    }
    return values;
}

Values port(Values own)
{
    // insert() adds an entry only where its key is not there yet, so a value that the caller put
    // into own wins over the default in this list.
    own.insert({{"OperationalStatus", "[2]"},
                {"LinkTechnology", "4"},
                {"ActiveFC4Types", "[0]"},
                {"UsageRestriction", "0"},
                {"SupportedMaximumTransmissionUnit", "0"},
                {"SpeedDescription", "See Speed"}});
    return own;
}

// Driver, firmware and BIOS share this shape. They differ in the classification, "[2]", "[10]" and
// "[11]" in that order, and in the name, which ends in the same version that VersionString gives
// alone.
Values software(const char* classifications, const char* name, const char* version)
{
    return {{"Classifications", classifications},
            {"Name", name},
            {"Manufacturer", "Varnel Corporation"},
            {"VersionString", version}};
}

// The caption fills three properties alike, while the name goes into RegisteredName alone.
Values registration(const char* caption, const char* name)
{
    return {{"Caption", caption},
            {"Description", caption},
            {"ElementName", caption},
            {"RegisteredOrganization", "11"},
            {"OtherRegisteredOrganization", ""},
            {"RegisteredName", name},
            {"RegisteredVersion", "1.1.0"},
            {"AdvertiseTypes", "[3]"},
            {"AdvertiseTypeDescriptions", "[]"}};
}

// The argument is "Self" for the endpoint of an adapter's own port. For an array's endpoint it is
// the PermanentAddress of the port that discovered it.
Values endpoint(const char* discoveringPort)
{
    return {{"NameFormat", "Port World Wide Name underscore SCSIOverFC"},
            {"ProtocolType", "18"},
            {"OtherTypeDescription", "SCSIOverFC"},
            {"DiscoveringFCPort", discoveringPort}};
}

// The role is "2" for an initiator and "3" for a target. An initiator is named by its port alone,
// a target by the adapter's port and the array's port joined with an underscore, so one array port
// seen through two adapter ports gives two targets.
Values scsiEndpoint(const char* role, const char* name)
{
    return {{"ProtocolIFType", "56"}, {"ConnectionType", "2"},      {"Role", role},
            {"ElementName", name},    {"OperationalStatus", "[2]"}, {"OtherTypeDescription", ""}};
}

// Holds what the sampled disk and tape have in common. BlockSize, LunID, ProductID and Revision
// differ between them and so come from the caller.
Values extent(Values own)
{
    // The comparison is exact, so blanks count: ElementName is one blank, Name is empty, and
    // VendorID is filled up with blanks to eight characters.
    own.insert({{"ElementName", " "},
                {"Name", ""},
                {"NameFormat", "12"},
                {"NameNamespace", "8"},
                {"OtherIdentifyingInfo", "[LunID]"},
                {"IdentifyingDescriptions", "[Lun ID]"},
                {"OperationalStatus", "[2]"},
                {"Access", "3"},
                {"VendorID", "ACME    "},
                {"RaidType", "N/A"},
                {"NumberOfPartitions", "N/A"}});
    return own;
}

// One instance to look up. The label leads to its path through pathOf(), and the match key is the
// one key that must be enough to find it. The keys are left out of the values because
// expectServed() takes them from the path.
struct Sample {
    const char* label;
    const char* matchKey;
    Values values; ///< all but the keys
};

// Numbers in labels count cards for product, card and controller, but ports for labels such as
// driver3 or stats1. So controller2 has the serial number B52081, which also begins the name of
// port3, while port2 still belongs to ABC12345W.
std::vector<Sample> samples()
{
    // Two of the ports show both ends of the product data. port2 has its fields filled in; port3
    // has none, so its VPDData is empty, while its OptionROMVersions keeps the three semicolons
    // between four empty parts.
    return {
        {"host",
         "Name",
         {{"NameFormat", "IP"},
          {"Dedicated", "[0]"},
          {"Description", "Computer system hosting the Varnel HBA provider"},
          {"ElementName", "192.0.2.7"},
          {"OperationalStatus", "[2]"},
          {"StatusDescriptions", "[OK]"}}},
        {"product2", "IdentifyingNumber", {{"ElementName", "Varnel Corporation_9.1.2.11_VK2310"}}},
        {"card1", "Tag", {{"Model", "VK2462"}, {"Manufacturer", "Varnel Corporation"}, {"SerialNumber", "ABC12345W"}}},
        {"controller2",
         "DeviceID",
         {{"ProtocolSupported", "10"},
          {"OperationalStatus", "[2]"},
          {"ElementName", "B52081"},
          {"ControllerType", "4"}}},
        {"port2", "DeviceID",
         port({{"PortType", "10"},
               {"Speed", "4250000000"},
               {"MaxSpeed", "4250000000"},
               {"PermanentAddress", "210000AABBCCDD02"},
               {"ElementName", "ABC12345W_200000AABBCCDD02_210000AABBCCDD02"},
               {"VPDData", "Product Identifier:VK2462 4Gb Fibre Channel adapter;VPD-R Tag:;Part Number:VN4410-02;"
                           "Serial Number:ABC12345W;Miscellaneous Information:PW=11W;Manufacturing Id:1FF0;"
                           "EFI Driver Version:1.08;Firmware Version:4.00.23;BIOS Version:1.24;FCode Version:1.25;"
                           "Asset Tag:Rack 12;End Tag:"},
               {"OptionROMVersions", "OptionROM BIOS Version:1.24;OptionROM EFI Version:1.08;"
                                     "OptionROM FCode Version:1.25;OptionROM Firmware Version:4.00.23"}})},
        {"port3", "DeviceID",
         port({{"PortType", "11"},
               {"Speed", "2125000000"},
               {"MaxSpeed", "2125000000"},
               {"PermanentAddress", "210000AABBCCEE01"},
               {"ElementName", "B52081_200000AABBCCEE01_210000AABBCCEE01"},
               {"VPDData", ""},
               {"OptionROMVersions", ";;;"}})},
        {"stats1", "InstanceID", statistics("210000AABBCCDD01", split("2 1 3 1 0 14 0"))},
        {"group2",
         "InstanceID",
         {{"Name", "200000AABBCCDD02"}, {"NameFormat", "WWN"}, {"ElementName", "200000AABBCCDD02"}}},
        {"scsi2", "DeviceID", {{"MaxUnitsControlled", "0"}}},
        {"driver3", "InstanceID", software("[2]", "Varnel HBA driver 9.1.2.11", "9.1.2.11")},
        {"firmware3", "InstanceID", software("[10]", "Varnel HBA firmware 3.03.19", "3.03.19")},
        {"bios3", "InstanceID", software("[11]", "Varnel HBA BIOS 1.45", "1.45")},

        {"manager",
         "Name",
         {{"ElementName", "Pegasus"},
          {"Description", "OpenPegasus 2.14.4"},
          {"OperationalStatus", "[2]"},
          {"StatusDescriptions", "[OK]"},
          {"Started", "TRUE"}}},
        {"cimv2", "Name", {{"ClassType", "2"}, {"ClassInfo", "1"}, {"DescriptionOfClassInfo", "CIM Prelim 2.9.1"}}},
        {"cimXml",
         "Name",
         {{"ElementName", "CIMXML Communications Mechanism"},
          {"OperationalStatus", "[2]"},
          {"StatusDescriptions", "[OK]"},
          {"CommunicationMechanism", "2"},
          {"OtherCommunicationMechanismDescription", ""},
          {"FunctionalProfilesSupported", "[2,6,9]"},
          {"FunctionalProfileDescriptions", "[Basic Read,Association Traversal,Indications]"},
          {"MultipleOperationsSupported", "TRUE"},
          {"AuthenticationMechanismsSupported", "[3]"},
          {"AuthenticationMechanismDescriptions", "[Basic]"},
          {"Version", "1.0"},
          {"CIMValidated", "FALSE"}}},
        {"hbaProfile", "InstanceID", registration("SMI-S FC HBA Profile", "FC HBA")},
        {"serverProfile", "InstanceID", registration("SMI-S Server Profile", "Server")},
        {"hdrProfile", "InstanceID", registration("SMI-S HDR Profile", "HDR")},
        {"subProfile", "InstanceID", registration("SMI-S FC Initiator Ports SubProfile", "FC Initiator Ports")},

        {"endpoint2", "Name", endpoint("Self")},
        {"arrayEndpoint", "Name", endpoint("210000AABBCCDD01")}, // the first of the two ports that see it
        {"network2",
         "Name",
         {{"InstanceName", "210000AABBCCDD02"},
          {"CollectionID", "210000AABBCCDD02"},
          {"NameFormat", "210000AABBCCDD02:SCSIOverFC"},
          {"NetworkType", "18"},
          {"OtherProtocolType", ""}}},
        {"initiator2", "Name", scsiEndpoint("2", "210000AABBCCDD02")},
        {"target2", "Name", scsiEndpoint("3", "210000AABBCCDD02_5000AABB00000011")},
        {"disk2b", "DeviceID",
         extent({{"BlockSize", "512"}, {"LunID", "1"}, {"ProductID", "Array           "}, {"Revision", "1.0 "}})},
        // A tape drive is never asked for its block size.
        {"tape", "DeviceID",
         extent({{"BlockSize", "1"}, {"LunID", "0"}, {"ProductID", "Tape            "}, {"Revision", "2.3 "}})},
    };
}

/// Expects the class to have just the example's instances, and the sample to be found by its match key alone.
void expectServed(standin::Server& server, const Sample& sample)
{
    // The samples run in one loop, so a failure has to carry the label to tell which of them it
    // belongs to.
    SCOPED_TRACE(sample.label);
    const CIMObjectPath path = pathOf(sample.label);
    // The whole list of the class is compared, not just the sample, so an instance too many or too
    // few fails here. Names and instances are asked for separately, as they are separate requests
    // that have to agree.
    EXPECT_EQ(labelsOf(server.enumerateInstanceNames(path.getClassName())), labelsOfClass(path.getClassName()));
    EXPECT_EQ(labelsOf(server.enumerateInstances(path.getClassName())), labelsOfClass(path.getClassName()));

    // The sample lacks its keys, and merge() adds those from the path. It does not replace an
    // entry that is already there, so a key that a sample lists by mistake would keep the sample's
    // value.
    Values expected = sample.values;
    expected.merge(keysOf(path));
    // The maps must be equal, so a property that the sample does not list fails the test as much
    // as a wrong value does.
    EXPECT_EQ(valuesOf(server.getInstance(path)), expected);

    // Of two bindings the first counts.
    const std::string value = expected.at(sample.matchKey);
    // Builds the path as text with the match key as its only key. The value goes between the
    // quotes as it is, so a sample's match key may hold no quote and no backslash.
    String loose = toPegasus(toStd(path.getClassName()) + "." + sample.matchKey + "=\"" + value + '"');
    // Lower case covers the class name, the key's name and its value at once: a serial number
    // ABC12345W is asked for as abc12345w. The answer must still show the original spelling, since
    // it is compared with the same expected values.
    loose.toLower();
    EXPECT_EQ(valuesOf(server.getInstance(loose)), expected);
    // Here the matching value comes first and the instance is found. With the two swapped, in the
    // next check, the lookup must not go on to the second binding.
    EXPECT_EQ(valuesOf(server.getInstance(rebound(path, sample.matchKey, {value, "other"}))), expected);
    EXPECT_EQ(errorOf([&] { server.getInstance(rebound(path, sample.matchKey, {"other", value})); }), notFound);
    // With no binding for the match key, the other keys of the path must not be enough to find the
    // instance.
    EXPECT_EQ(errorOf([&] { server.getInstance(rebound(path, sample.matchKey, {})); }), notFound);
}

} // namespace

TEST_F(Instances, DescribeTheExample)
{
    // No fabric is set first, so the provider starts on the example that the labels stand for.
    start();
    for (const Sample& sample : samples()) {
        expectServed(server(), sample);
    }
}

TEST_F(Instances, TheFilterSelectsTheAlerts)
{
    // The switch comes before start(), so that the provider runs with it off from the beginning.
    switchDiscoveredResourcesOff();
    start();
    // The filter goes through the same checks as the samples, including the lookup by a lower-case
    // Name alone.
    expectServed(server(), {"filter",
                            "Name",
                            {{"SourceNamespace", "root/varnel"},
                             {"QueryLanguage", "WQL"},
                             {"Query", "SELECT * FROM Varnel_Indications"}}});
    expectFetchable("Varnel_FC_IndicationFilter");
}

TEST_F(Instances, PortsWithOneSerialNumberAreOneCard)
{
    // Case does not count in a serial number, so ports 1 and 3 are one card, and so are ports 2
    // and 4, which have none. With port 5 that makes three cards out of five ports.
    fabric::Fabric cards{{card(1, "Ab1"), card(2, ""), card(3, "aB1"), card(4, ""), card(5, "C2")}};
    // A product is named by its model up to the first blank: "HBA-X 2G PCI" gives "HBA-X", "Solo"
    // stays whole, and " late start" gives an empty name because the blank comes first. Only the
    // first port of each card gets a model here.
    cards.ports[0].model = "HBA-X 2G PCI";
    cards.ports[1].model = "Solo";
    cards.ports[4].model = " late start";
    fabric::set(cards);
    start();

    // Cards come in the order of their first ports and keep that port's spelling, hence "Ab1" and
    // not "aB1".
    EXPECT_THAT(column("Varnel_FC_Product", "IdentifyingNumber"), ElementsAre("Ab1", "", "C2"));
    EXPECT_THAT(column("Varnel_FC_Product", "Name"), ElementsAre("HBA-X", "Solo", ""));
    EXPECT_THAT(column("Varnel_FC_PhysicalPackage", "Tag"), ElementsAre("Ab1", "", "C2"));
    EXPECT_THAT(column("Varnel_FC_PortController", "DeviceID"), ElementsAre("Ab1", "", "C2"));

    // A path without the key names the card that has no serial number.
    const CIMObjectPath controller = pathOf("controller1");
    // The lookup succeeds here, unlike the one without a match key in expectServed(), because this
    // fabric has a card whose serial number is empty, and a missing key counts as an empty one.
    EXPECT_EQ(valuesOf(server().getInstance(rebound(controller, "DeviceID", {}))).at("DeviceID"), "");
    // "AB1" is spelt like neither port, yet it finds the controller and both of its ports, 1 and
    // 3.
    EXPECT_EQ(server().associatorNames(rebound(controller, "DeviceID", {"AB1"}), {"CIM_ControlledBy"}).size(), 2U);
}

TEST_F(Instances, APortShowsItsConditionOfTheMoment)
{
    // Each row sets all three inputs, so nothing carries over from the row before. State 1 shows
    // as "[2]" and state 3 as "[6]"; the others, unknown ones such as 255 included, show as "[1]".
    // The types 10 and 255 fall back to PortType 0.
    const struct {
        std::uint8_t state;
        std::uint8_t type;
        // Of these values only 1, 2 and 4 give a speed, and 3 gives 0 with a description of its
        // own. The row with 0x101 shows that the whole number counts: its lowest byte alone is 1
        // and would give 1062500000.
        std::uint32_t speed;
        const char* expected; ///< OperationalStatus, PortType, Speed, SpeedDescription
    } cases[] = {
        {1, 0, 1, "[2] 0 1062500000 See Speed"},  {2, 1, 2, "[1] 10 2125000000 See Speed"},
        {3, 2, 3, "[6] 11 0 Auto Netogiate"},     {0, 3, 4, "[1] 12 4250000000 See Speed"},
        {4, 4, 0, "[1] 13 0 See Speed"},          {255, 5, 5, "[1] 15 0 See Speed"},
        {1, 6, 8, "[2] 16 0 See Speed"},          {1, 7, 0x101, "[2] 1 0 See Speed"},
        {1, 8, 0xFFFFFFFF, "[2] 14 0 See Speed"}, {1, 9, 0, "[2] 17 0 See Speed"},
        {1, 10, 0, "[2] 0 0 See Speed"},          {1, 255, 0, "[2] 0 0 See Speed"},
    };
    // The provider starts once and the rows change the fabric under it. No poll runs in between,
    // so a right answer shows that the request itself read the port afresh.
    start();
    for (const auto& each : cases) {
        fabric::change([&](fabric::Fabric& now) {
            now.ports[0].state = each.state;
            now.ports[0].type = each.type;
            now.ports[0].speed = each.speed;
        });
        // The map is a copy that may be changed, because operator[] below adds an empty text for a
        // property that is absent. Such a property then fails the comparison instead of throwing.
        Values shown = valuesOf(server().getInstance(pathOf("port1")));
        EXPECT_EQ(shown["OperationalStatus"] + " " + shown["PortType"] + " " + shown["Speed"] + " " +
                      shown["SpeedDescription"],
                  each.expected);
    }
}

// A build refreshes the port's properties into its record, name and all, but names the port as the record held it.
TEST_F(Instances, APortIsNamedAsItsRecordHeldItBeforeTheRefresh)
{
    start();
    // The script comes after start(), so the provider's record already holds the port's old name.
    // The eight bytes 21 00 00 00 00 00 00 99 are the new name, 2100000000000099.
    fabric::addScript(
        {.call = "KVGetHbaDevicePortProperty", .port = 0, .answer = {{0, {0x21, 0, 0, 0, 0, 0, 0, 0x99}}}});
    // Each call is a new request and so a new build. Both texts are taken from one instance, which
    // shows whether address and key change together.
    const auto names = [this] {
        const Values port = valuesOf(server().enumerateInstances("Varnel_FC_FCPort").at(0));
        return port.at("PermanentAddress") + " " + port.at("DeviceID");
    };
    // The first request already reads the new name, but still shows the old one in both
    // properties. The second finds the new name in the record. The node's part of the DeviceID,
    // 200000AABBCCDD01, stays the same throughout.
    EXPECT_EQ(names(), "210000AABBCCDD01 ABC12345W_200000AABBCCDD01_210000AABBCCDD01");
    EXPECT_EQ(names(), "2100000000000099 ABC12345W_200000AABBCCDD01_2100000000000099");
}

TEST_F(Instances, AFailedReadLeavesOnlyThatPortUnknown)
{
    start();
    // The largest 32-bit count goes to the second port, whose calls do not fail. It has to come
    // out as 4294967295, not as a negative number.
    fabric::change([](fabric::Fabric& now) { now.ports[1].statistics = {0xFFFFFFFF, 2, 3, 4, 5, 6, 7}; });
    // The three failures are scripted for port 0 alone, after a start that went well. Statistics
    // and VPD fail with a status but still deliver data, so the test shows that the status decides
    // and the data is dropped.
    fabric::addScript({.call = "KVGetHbaDevicePortProperty", .port = 0, .status = 1});
    fabric::addScript({.call = "KVGetStatistics", .port = 0, .status = 1, .stillAnswers = true});
    fabric::addScript({.call = "KVGetVpd", .port = 0, .status = 1, .stillAnswers = true});

    const auto ports = server().enumerateInstances("Varnel_FC_FCPort");
    // ASSERT and not EXPECT, because the checks below index into this list and need the port with
    // the failed reads to be first.
    ASSERT_EQ(labelsOf(ports), split("port1 port2 port3"));
    // What the failed calls would have told is unknown or empty: status "[0]", type and speed 0,
    // no VPD. MaxSpeed keeps its value, so it does not hang on the reads that failed.
    EXPECT_THAT(valuesOf(ports[0]), IsSupersetOf(Values{{"OperationalStatus", "[0]"},
                                                        {"PortType", "0"},
                                                        {"Speed", "0"},
                                                        {"SpeedDescription", "See Speed"},
                                                        {"MaxSpeed", "4250000000"},
                                                        {"VPDData", ""}}));
    EXPECT_EQ(valuesOf(ports[1]).at("OperationalStatus"), "[2]");

    const auto counters = server().enumerateInstances("Varnel_FC_FCPortStatistics");
    // Guards the two indexes below, as a missing entry would otherwise be read out of bounds.
    ASSERT_EQ(counters.size(), 3U);
    // The empty list stands for zero in every counter, although the failed call delivered data.
    EXPECT_THAT(valuesOf(counters[0]), IsSupersetOf(statistics("210000AABBCCDD01", {})));
    EXPECT_THAT(valuesOf(counters[1]), IsSupersetOf(statistics("210000AABBCCDD02", split("4294967295 2 3 4 5 6 7"))));
}

TEST_F(Instances, AnExtentIsNamedBySixteenBytesOfItsIdentifierOrEight)
{
    // Twelve bytes are more than eight but fewer than sixteen. The eighth is 0xAB, so the expected
    // name shows exactly where the cut falls.
    const fabric::Bytes twelve{1, 2, 3, 4, 5, 6, 7, 0xAB, 9, 10, 11, 12};
    fabric::Bytes thirtyTwo(32);
    // Fills the identifier with 0x20 up to 0x3F, so that no two bytes are alike and the name tells
    // which of them were taken.
    std::iota(thirtyTwo.begin(), thirtyTwo.end(), std::uint8_t{0x20});
    fabric::Port adapter = card(1, "A");
    // The lengths are 16, 12, 8, 32 and 0 bytes. Only the one of exactly sixteen is used whole;
    // the longer one is cut to eight like the rest, and the empty one gives eight zero bytes. The
    // unit numbers are out of order on purpose of the check below: the list must keep the order
    // given here.
    adapter.targets = {{.nodeWWN = 0x5000AABB00000050,
                        .portWWN = 0x5000AABB00000051,
                        .luns = {{.number = 0, .id = fabric::Bytes(16, 0xCD), .blockSize = 4096},
                                 {.number = 10, .id = twelve},
                                 {.number = 8, .id = fabric::Bytes{0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8}},
                                 {.number = 32, .id = thirtyTwo},
                                 {.number = 200,
                                  .vendor = "12345678",
                                  .product = std::string("cut\0off", 7),
                                  .revision = "ABCD",
                                  .id = fabric::Bytes{}}}}};
    fabric::set({{adapter}});
    start();

    // Empties the trace of what the start wrote, so that the lines collected below come from the
    // one enumeration that follows.
    support::takeLog(support::traceLog);
    // An extent's name is the adapter's port, the target's port, the identifier in hexadecimal and
    // the unit's number in decimal, joined by underscores. The number keeps units apart whose
    // identifiers are alike.
    const std::string target = "2100000000000001_5000AABB00000051_";
    EXPECT_THAT(column("Varnel_FC_StorageExtent", "DeviceID"),
                ElementsAre(target + "CDCDCDCDCDCDCDCDCDCDCDCDCDCDCDCD_0", target + "01020304050607AB_10",
                            target + "E1E2E3E4E5E6E7E8_8", target + "2021222324252627_32",
                            target + "0000000000000000_200"));
    // The trace holds other lines too, so only those about the choice of length are kept, in the
    // order in which they were written.
    Texts namings;
    for (const std::string& line : support::linesOf(support::takeLog(support::traceLog))) {
        if (line.find("LUN name") != std::string::npos) {
            namings.push_back(line);
        }
    }
    const std::string eight = "createLunStorageExtent: assuming LUN name is 8 bytes";
    // One line for each unit, in the order of the units: sixteen bytes for the first, eight for
    // the other four.
    EXPECT_THAT(namings, ElementsAre("createLunStorageExtent: LUN name is 16", eight, eight, eight, eight));
    // Only the first unit sets a block size; the others show 512. This is a second enumeration,
    // and its trace lines no longer matter because the log has been taken already.
    EXPECT_THAT(column("Varnel_FC_StorageExtent", "BlockSize"), ElementsAre("4096", "512", "512", "512", "512"));
    // The last unit's vendor and revision fill their eight and four characters, so no blank is
    // added and nothing past the end may show. Its product has a zero byte in the middle, and the
    // text ends there. The explicit length of 7 keeps that byte in the test's string.
    EXPECT_THAT(
        valuesOf(server().enumerateInstances("Varnel_FC_StorageExtent").at(4)),
        IsSupersetOf(Values{{"LunID", "200"}, {"VendorID", "12345678"}, {"ProductID", "cut"}, {"Revision", "ABCD"}}));
}

TEST_F(Instances, AnyDeviceByteBecomesTextThatXmlCanCarry)
{
    // One byte of each kind: a letter above 0x7F, a control character that XML 1.0 forbids, a tab
    // that it allows, the quote and backslash that object paths must escape, and the highest byte.
    const std::string bytes = "\xE9\x01\t\"\\\xFF";
    // Each byte is read as one Latin-1 character, so 0xE9 becomes U+00E9 and 0xFF becomes U+00FF.
    // The forbidden 0x01 becomes a question mark; tab, quote and backslash stay.
    const std::string text = "\u00E9?\t\"\\\u00FF";
    fabric::Port adapter = card(1, "");
    adapter.model = adapter.driverVersion = adapter.firmwareVersion = adapter.biosVersion = bytes;
    // The serial number comes from the SN entry here, as the card itself was given an empty one.
    // In the product text 0x80 becomes U+0080 and 0x1F a question mark, while the line break and
    // 0x7F stay.
    adapter.vpd = fabric::vpdImage("\x80\x1F\r\n\x7F", {{"SN", bytes}});
    // The revision's bytes 0xC3 0xA9 would be one letter in UTF-8. They must come out as the two
    // letters U+00C3 and U+00A9, since bytes are converted one by one.
    adapter.targets = {{.nodeWWN = 0x5000AABB00000050,
                        .portWWN = 0x5000AABB00000051,
                        .luns = {{.vendor = bytes, .product = bytes, .revision = "\xC3\xA9\x1B"}}}};
    fabric::set({.ports = {adapter}, .libraryVersion = bytes});
    start();

    EXPECT_THAT(column("Varnel_FC_Product", "ElementName"), ElementsAre("Varnel Corporation_" + text + "_" + text));
    // Driver, firmware and BIOS, each with the same raw version.
    EXPECT_THAT(column("Varnel_FC_SoftwareIdentity", "VersionString"), ElementsAre(text, text, text));
    EXPECT_THAT(column("Varnel_FC_FCPort", "DeviceID"), ElementsAre(text + "_2000000000000001_2100000000000001"));
    // Fields that the VPD lacks leave their semicolons behind: an empty part stands where the part
    // number would be, and seven stand between the serial number and the end tag.
    EXPECT_THAT(
        column("Varnel_FC_FCPort", "VPDData"),
        ElementsAre("Product Identifier:\xC2\x80?\r\n\x7F;VPD-R Tag:;;Serial Number:" + text + ";;;;;;;;End Tag:"));
    // Padding counts characters of the device's field, not bytes of the converted text: six
    // characters get two blanks for a vendor of eight and ten for a product of sixteen.
    EXPECT_THAT(valuesOf(server().enumerateInstances("Varnel_FC_StorageExtent").at(0)),
                IsSupersetOf(Values{
                    {"VendorID", text + "  "}, {"ProductID", text + "          "}, {"Revision", "\u00C3\u00A9? "}}));
    // The keys of an association are paths that themselves contain keys, so the quote and the
    // backslash are escaped twice. One name for each of the three kinds of software must survive
    // that.
    EXPECT_EQ(server().enumerateInstanceNames("Assoc_SoftwareIdentity_PortController").size(), 3U);

    // The trace carries the same converted text as the instances, not the raw bytes.
    const std::string trace = support::takeLog(support::traceLog);
    EXPECT_THAT(trace, testing::HasSubstr("KVXAPI version: " + text + "\n"));
    EXPECT_THAT(trace, testing::HasSubstr("g_productId: Product Identifier:\xC2\x80?\r\n\x7F"));
    EXPECT_THAT(trace, testing::HasSubstr("role2_nodename_key: " + text + "\n"));

    // Goes through all classes, since the odd text ends up in the keys of many of them and the
    // names given out have to work in a request.
    for (const CIMName& className : servedClasses()) {
        expectFetchable(className);
    }
}

TEST_F(Instances, WithoutAdaptersOnlyTheHostAndItsServerRemain)
{
    // An empty fabric is set before the start, so the provider never sees an adapter.
    fabric::set({});
    start();
    // What remains is the host, the object manager with its five namespaces and its communication
    // mechanism, and the four profiles. The order does not matter here.
    EXPECT_THAT(
        labelsOf(server().enumerateInstances("CIM_ManagedElement")),
        testing::UnorderedElementsAreArray(split("host manager root varnel cimv2 interop internal cimXml hbaProfile "
                                                 "serverProfile hdrProfile subProfile")));
    EXPECT_THAT(server().enumerateInstances("CIM_Component"), IsEmpty());
    // Asking for the references of an object that does not exist gives an empty list, while
    // fetching the object itself, in the next check, is an error.
    EXPECT_THAT(server().references(pathOf("port1")), IsEmpty());
    EXPECT_EQ(errorOf([&] { server().getInstance(pathOf("port1")); }), notFound);
}

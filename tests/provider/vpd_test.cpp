// Vital product data, option-ROM versions and serial numbers, as the ports and cards show them.
#include "client.h"

using namespace client;
using namespace std::string_literals;
using testing::ElementsAre;

namespace {

// Checks the text that a client shows for a port's vital product data, option-ROM versions and
// serial number against tables of made-up ports. The fixture gathers ports and the matching model
// list, and addPort() publishes both anew at each call, so a test adds its ports first, calls
// start(), and then reads a property with column(). The results are compared in the order in which
// the ports were added. The helpers below build raw images byte by byte, with claimed lengths that
// may differ from the data.
class Vpd : public ClientTest {
protected:
    /// Adds a port that the model list gives that chip.
    void addPort(int chip, fabric::Port port)
    {
        // Counts from 1 and must stay below 16, since the model list below writes it as one
        // hexadecimal digit.
        const auto number = static_cast<std::uint16_t>(m_fabric.ports.size() + 1);
        // Distinct names keep the ports apart; the seventh port's 7 shows up again in the DeviceID
        // that the serial number test expects.
        port.nodeWWN = port.portWWN = number;
        port.subsystemDeviceId = 0x7000 + number;
        m_fabric.ports.push_back(port);
        // The first column has to equal the port's subsystemDeviceId, which ties the port to its
        // chip: the thirteenth port has 0x700D in both places.
        m_modelList += "0x700"s + "0123456789ABCDEF"[number] + ",0x1FF0,ZCP" + std::to_string(chip) + ",Sample,TRUE\n";
        fabric::set(m_fabric);
        support::writeFile("adapters.properties", m_modelList);
    }

private:
    fabric::Fabric m_fabric;
    std::string m_modelList;
};

/// An entry with the length that it claims, which may be a lie.
std::string identifier(std::size_t length, const std::string& data)
{
    // The length goes low byte first: 300 is 0x012C, so 0x2C and then 0x01 follow the tag.
    return std::string{'\x82', static_cast<char>(length), static_cast<char>(length >> 8)} + data;
}

std::string keyword(const char* name, std::size_t length, const std::string& data)
{
    // The length has a single byte, so it must stay below 256, and it counts the data without the
    // name.
    return name + std::string(1, static_cast<char>(length)) + data;
}

std::string filler(std::size_t size)
{
    std::string zeros(size, '\0');
    return zeros;
}

fabric::Bytes serialVpd(const std::string& serial)
{
    return fabric::vpdImage("", {{"SN", serial}});
}

} // namespace

TEST_F(Vpd, IsDecodedEntryByEntryAndNeverPastItsEnd)
{
    // The braces make a string of this one byte. As the value of RV below, the same byte is data
    // and must not stop the decoding.
    const std::string end{0x78};
    // Eleven separators for twelve fields: a field that the image lacks leaves its place empty,
    // while one with an empty value still shows its name.
    const std::string nothing = ";;;;;;;;;;;";
    const std::string text300(300, 'i');
    const std::string text509(509, 'i');
    // The cases at the edge count on an image of 512 bytes: 3 + 509 just fits and 3 + 510 doesn't;
    // after 507 zeros, a keyword's 3 bytes and 2 of data end at 512, and a third byte of data
    // would lie outside.
    const struct {
        const char* what;
        std::string image;
        std::string expected;
    } cases[] = {
        {"nothing after the end tag", identifier(5, "HBA-X") + end + filler(2) + keyword("PN", 1, "P"),
         "Product Identifier:HBA-X;;;;;;;;;;;End Tag:"},
        {"a length of two bytes", identifier(300, text300) + end,
         "Product Identifier:" + text300 + ";;;;;;;;;;;End Tag:"},
        {"areas, whatever length they claim",
         "\x90\xFF\xFF" + keyword("PN", 2, "P1") + keyword("RV", 1, end) + keyword("V2", 1, "v") + "\x91\x01\x00"s +
             keyword("YA", 3, " a ") + end,
         ";VPD-R Tag:;Part Number:P1;;;;;;;;Asset Tag: a ;End Tag:"},
        {"versions cut to nine and then trimmed",
         keyword("V3", 10, "  4.00.23 ") + keyword("V1", 12, "\t2345678 abc") + keyword("V4", 2, " \t") +
             keyword("V5", 10, "1234567890"),
         ";;;;;;EFI Driver Version:2345678;Firmware Version:4.00.23;BIOS Version:;FCode Version:123456789;;"},
        {"the last of two, up to a zero byte", keyword("MN", 1, "1") + keyword("MN", 3, "2\0x"s),
         ";;;;;Manufacturing Id:2;;;;;;"},
        {"only zeros", "", nothing},
        {"only ones", std::string(512, '\xFF'), nothing},
        {"an identifier up to the last byte", identifier(509, text509), "Product Identifier:" + text509 + nothing},
        {"an identifier one byte too long", identifier(510, text509), nothing},
        {"an identifier far too long", keyword("PN", 1, "P") + identifier(0xFFFF, "i") + end,
         ";;Part Number:P;;;;;;;;;"},
        {"a keyword up to the last byte", filler(507) + keyword("PN", 2, "P1"), ";;Part Number:P1;;;;;;;;;"},
        {"a keyword one byte too long", filler(507) + keyword("PN", 3, "P1"), nothing},
        {"a header across the end", filler(510) + "PN", nothing},
    };
    addPort(2432, {});
    start();
    for (const auto& each : cases) {
        // Replaces the whole image of the only port while the client runs, so each case also needs
        // the data to be read afresh.
        fabric::change([&](fabric::Fabric& now) { now.ports[0].vpd.emplace(each.image.begin(), each.image.end()); });
        EXPECT_THAT(column("Varnel_FC_FCPort", "VPDData"), ElementsAre(each.expected)) << each.what;
    }

    // Comes after the loop, so that no case of the table meets this size.
    fabric::addScript({.call = "KVGetVpd", .count = 100000});
    EXPECT_THAT(column("Varnel_FC_FCPort", "VPDData"), ElementsAre(nothing)) << "a size beyond the buffer";
}

TEST_F(Vpd, OptionRomVersionsDependOnTheChip)
{
    // In the order firmware, EFI, FCode, as the expected texts show.
    const fabric::OptionRom all{{{4, 0, 23}}, {{200, 7}}, {{1, 5, 9}}};
    addPort(2312, {.optionRom = all});
    addPort(2322, {.biosVersion = "1.45"});
    addPort(2322, {.biosVersion = " ABC-1.0", .optionRom = all});
    addPort(6322, {.biosVersion = "", .optionRom = {.efi = all.efi}});
    addPort(2422, {.biosVersion = "  A\x01\x7F\xE9_B", .optionRom = {.fcode = all.fcode}});
    addPort(5432, {.optionRom = {.firmware = all.firmware, .fcode = all.fcode}});
    start();

    // The first number is printed as it is and the later ones with two digits, so {200, 7} becomes
    // 200.07. An absent version reads N/A, but an empty BIOS version stays empty.
    const auto versions = [](const std::string& bios, const char* efi, const char* fCode, const char* firmware) {
        return "OptionROM BIOS Version:" + bios + ";OptionROM EFI Version:" + efi +
               ";OptionROM FCode Version:" + fCode + ";OptionROM Firmware Version:" + firmware;
    };
    // The 2312 shows bare separators although it has all the versions. One leading space of the
    // BIOS version goes, a second stays, and bytes outside printable ASCII are dropped. FCode {1,
    // 5, 9} has three parts on the 2322 but two on the 2422 and the 5432.
    EXPECT_THAT(column("Varnel_FC_FCPort", "OptionROMVersions"),
                ElementsAre(";;;", versions("1.45", "N/A", "N/A", "N/A"),
                            versions("ABC-1.0", "200.07", "1.05.09", "4.00.23"), versions("", "200.07", "N/A", "N/A"),
                            versions(" A_B", "N/A", "1.05", "N/A"), versions("1.24", "N/A", "1.05", "4.00.23")));
    EXPECT_EQ(column("Varnel_FC_FCPort", "MaxSpeed"),
              split("2125000000 2125000000 2125000000 2125000000 4250000000 4250000000"));
}

TEST_F(Vpd, TheSerialNumberComesFromWhereTheChipKeepsIt)
{
    const std::string longest(127, 'S');
    // For the 2312 and 2322 the three bytes make a number from the first, third and second,
    // highest first: 01 86 A0 is 0x01A086, or 106630. Its hundred thousands count on from A and
    // five digits follow, hence B06630. FF FF FF gives 167 steps from A, which is U+00E8.
    const struct {
        int chip;
        fabric::Port port;
        std::string expected;
    } cases[] = {
        {2312, {.serial = "\x01\x86\xA0"}, "B06630"},
        {2312, {.serial = "\x00\x30\x39"s, .vpd = serialVpd("unread")}, "A14640"},
        {2322, {.serial = "\x00\x07\x00"s}, "A00007"},
        {2312, {.serial = "\xFF\xFF\xFF"}, "\u00E877215"}, // the letter runs out of ASCII
        {2422, {.vpd = serialVpd("XYZ123")}, "XYZ123"},
        {5422, {.vpd = serialVpd("X:Y")}, "X:Y"},
        {5432, {.vpd = serialVpd(longest + "cut")}, longest},
        {2432, {.vpd = fabric::vpdImage("no serial number", {})}, ""},
        {2432, {.serial = "N1", .pciDeviceId = 0x2422}, "N1"},
        {2432, {.serial = "N2", .pciDeviceId = 0x2432}, "N2"},
        {2432, {.serial = "N3", .pciDeviceId = 0x5422}, "N3"},
        {2432, {.serial = "N4", .pciDeviceId = 0x5432}, "N4"},
        {2432, {.serial = "N5", .pciDeviceId = 0x2312}, ""},
    };
    for (const auto& each : cases) {
        addPort(each.chip, each.port);
    }
    start();

    const Texts groups = column("Varnel_FC_LogicalPortGroup", "InstanceID");
    // Stops the test on a mismatch, since the loop uses the index of a group for the table too.
    ASSERT_EQ(groups.size(), std::size(cases));
    for (std::size_t index = 0; index < groups.size(); ++index) {
        // The serial number is the second piece between underscores, so no serial number in the
        // table may hold one.
        EXPECT_EQ(split(groups[index], '_').at(1), cases[index].expected) << index;
    }
    // A port's ID holds the serial number as cut, and both names whole, or two ports of the card would share it.
    EXPECT_THAT(column("Varnel_FC_FCPort", "DeviceID"),
                testing::Contains(longest + "_0000000000000007_0000000000000007"));
}

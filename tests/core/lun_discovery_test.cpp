/*
 * Checks which logical units a scan lists behind one target, and what it records of each when a
 * SCSI command fails or answers oddly. Most tests pass units and scripted failures to one helper,
 * which scans a single port and returns the log; they then compare that log with the stored
 * records, the calls made and the seconds paused. The capacity arithmetic is tested by itself,
 * without a scan.
 */
#include "core/lun_discovery.h"

#include "core_fixture.h"

namespace {

using fabric::Script;
using fabric::Sense;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* reportLuns = "KVSendScsiReportLunsCmdFC";
constexpr const char* readCapacity = "KVSendScsiReadCapacityCmdFC";
constexpr const char* identification = "KVSendScsiPassThruFC/DeviceIdentification";

class LunDiscovery : public CoreTest {
protected:
    // Puts the units behind the only target of the only port, which is why the helpers below can
    // read device 0 and target 0. Each call makes a new scan, so a test can run it once for each
    // row.
    std::string discover(std::vector<fabric::Lun> units, std::vector<Script> scripts = {},
                         std::uint16_t lunsPerTarget = 256)
    {
        fabric::Port port = makePort(1, {makeTarget(1)});
        port.targets[0].luns = std::move(units);
        port.lunsPerTarget = lunsPerTarget;
        return scan({.ports = {port}, .scripts = std::move(scripts)});
    }

    static const std::vector<CoreLun>& luns() { return device().targets.at(0).luns; }

    static std::vector<int> numbers()
    {
        std::vector<int> found;
        for (const CoreLun& lun : luns()) {
            found.push_back(lun.lunNumber);
        }
        return found;
    }
};

// Report LUNs gets three tries in all. After three busy answers the script is used up and a fourth
// try would succeed, so finding no unit proves that none is made. Each failed try that can be
// repeated costs a pause of one second, the last one included. Of the two sense keys tried, 6 is
// retried and 5 is not.
TEST_F(LunDiscovery, ReportLunsIsRetriedWhileBusyOrUnderAttention)
{
    const std::string busyLine = "Debug: Target returns SCSI status [Device Busy]: Retrying RLC (Zzz)...\n";
    const std::string attention = "Debug: Target returns SCSI check [Attention]: Retrying RLC (Zzz)...\n";
    const std::string unable = "Info: Unable to send SCSI Report Luns Command ";
    const struct {
        std::uint32_t status;
        Sense sense;
        std::uint32_t times;
        std::uint32_t found;
        std::uint32_t pauses;
        std::string log;
    } cases[] = {
        {busy, {}, 2, 1, 2, repeated(busyLine, 2) + "Debug: Target returns [Attention] 0x0...(Success)\n"},
        {busy, {}, 3, 0, 3, repeated(busyLine, 3) + unable + "(0x20000067) (Device busy)\n"},
        {checkCondition, {6}, 3, 0, 3, repeated(attention, 3) + unable + "(0x20000040) (SCSI check condition)\n"},
        {checkCondition, {5}, 1, 0, 0, unable + "(0x20000040) (SCSI check condition)\n"},
        {0x20000077, {}, 1, 1, 0, "Debug: Target returns [Attention] 0x20000077...(Unknown error)\n"},
        {reservation,
         {},
         1,
         0,
         0,
         "Debug: Target returns [Attention] 0x20000045...(SCSI reservation conflict)\n" + unable +
             "(0x20000045) (SCSI reservation conflict)\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.log);
        // The failing call fills in its list all the same. That is why status 0x20000077 still
        // yields one unit, while a reservation conflict yields none in spite of the list.
        const Script script{
            .call = reportLuns, .times = row.times, .status = row.status, .stillAnswers = true, .sense = row.sense};
        const std::string log = discover({{}}, {script});
        EXPECT_EQ(linesWith(log, "Target returns") + linesWith(log, "Report Luns"), row.log);
        EXPECT_EQ(luns().size(), row.found);
        EXPECT_EQ(pausedSeconds(), row.pauses);
    }
}

TEST_F(LunDiscovery, TheListIsAsLongAsTheDriverAllowsWhateverItClaims)
{
    // The first four bytes of the answer are the list length, here claimed to be 0xFFFFFFFF. Of
    // the five units only the three that the driver's limit allows are taken.
    discover({{.count = 5}}, {{.call = reportLuns, .answer = {{0, {0xFF, 0xFF, 0xFF, 0xFF}}}}}, 3);
    EXPECT_THAT(numbers(), ElementsAre(0, 1, 2));

    EXPECT_THAT(discover({{}}, {}, 0),
                HasSubstr("Debug: Unimplemented IOCTL - LunsPerTarget is zero, setting to 256\n"));
    // 2056 bytes are the header of 8 and 256 entries of 8 each.
    EXPECT_EQ(fabric::calls(reportLuns).at(0).answerSize, 2056U);
}

TEST_F(LunDiscovery, AUnitThatFailsAStepCostsOnlyItself)
{
    // The first entry stands for LUNs 0 to 3, so the later entry with number 3 is a duplicate. LUN
    // 1 fails its readiness test, LUN 2 its inquiry, and LUNs 4 and 5 are not listed either. LUN 3
    // answers that it is not ready, with sense 2 and 4, which marks a passive path but keeps the
    // unit.
    const std::string log =
        discover({{.count = 4}, {.number = 4, .deviceType = 0x7F}, {.number = 3}, {.number = 5, .deviceType = 0x40}},
                 {{.call = testUnitReady, .lun = 1, .status = invalidParameter},
                  {.call = "KVSendScsiInquiryCmdFC", .lun = 2, .status = checkCondition, .sense = Sense{4, 0x44, 1}},
                  {.call = testUnitReady, .lun = 3, .status = checkCondition, .sense = Sense{2, 4}},
                  {.call = testUnitReady, .lun = 5, .status = invalidParameter}});

    ASSERT_THAT(numbers(), ElementsAre(0, 3));
    EXPECT_FALSE(luns()[0].passivePath);
    EXPECT_TRUE(luns()[1].passivePath);
    EXPECT_EQ(device().targets[0].lunInProgress, 3);
    for (const char* lines :
         {"Debug: Continuing with the next LUN...LUN 1 skipped\n\n",
          "Info: Lun (2) - Unable to issue Inquiry Command (0x20000040) (SCSI check condition)\n"
          "Info:     Sense key:  0x4, asc:  0x44, ascq:  0x1\n",
          "Debug: Found a passive path for LUN 3...\n\n", "Debug: *Not* adding duplicate Lun (3)\n"}) {
        EXPECT_THAT(log, HasSubstr(lines));
    }
}

// A unit whose capacity cannot be read is mostly still listed, with both fields left at the
// `notRead` marker. Only the busy row drops the unit, and without a retry, unlike Report LUNs.
// Statuses 0x2000006B and 0x2000006C count as read at the first try.
TEST_F(LunDiscovery, ReadCapacityStatuses)
{
    constexpr std::uint32_t notRead = 0xFEFEFEFE;
    const std::string left = "Debug: Coming inside the else condition to exit the retry loop...\n\n";
    const std::string attention = "Debug: Target/Lun returns SCSI check [Attention]: Retrying RC (Zzz)...\n";
    const std::string create = "Debug: About to create new LUN object...\n\n";
    const std::string allowed = "Debug: SCSI RC Check Condition with LUN (0) allowing LUN to be created.\n";
    // The identifier has one byte, 0xAB, but the log prints 16, padded with zeros. With blocks of
    // 4096 bytes 256 make a megabyte, so 0x01020304, or 16909060, gives 66051 MB.
    const std::string adding = "Info: Adding Lun (0) [Direct Access -- (ab" + repeated("-00", 15) + ")";
    const struct {
        std::uint32_t status;
        Sense sense;
        std::uint32_t times;
        std::uint32_t pauses;
        std::vector<std::uint32_t> lastLbaAndBlockSize;
        std::string log;
    } cases[] = {
        {0x2000006B, {}, 1, 0, {0x01020304, 4096}, left + create + adding + " (66051 MB)]\n"},
        {0x2000006C, {}, 1, 0, {0x01020304, 4096}, left + create + adding + " (66051 MB)]\n"},
        {checkCondition,
         {6},
         2,
         2,
         {0x01020304, 4096},
         repeated(attention, 2) + left + create + adding + " (66051 MB)]\n"},
        {checkCondition, {6}, 3, 3, {notRead, notRead}, repeated(attention, 3) + create + allowed + adding + "]\n"},
        {checkCondition,
         {2, 4, 3},
         1,
         0,
         {notRead, notRead},
         "Debug: Target/Lun returns SCSI check - sense key:  0x2, asc:  0x4, ascq:  0x3\n" + create + allowed + adding +
             "]\n"},
        {reservation,
         {},
         1,
         0,
         {notRead, notRead},
         left + create + "Debug: SCSI RESERVATION with Lun (0)\n" + adding + "]\n"},
        {busy, {}, 1, 0, {}, left + "Debug: Skipping Lun (0) - RC failed (0x20000067) (Device busy)\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.log);
        const Script script{
            .call = readCapacity, .times = row.times, .status = row.status, .stillAnswers = true, .sense = row.sense};
        // The expected text runs from the line before the command to the one after the unit, so an
        // extra line in between fails the test.
        EXPECT_THAT(discover({{.id = fabric::Bytes{0xAB}, .lastLba = 0x01020304, .blockSize = 4096}}, {script}),
                    HasSubstr("disk-type lun...\n\n" + row.log + "Info: Adding Target"));
        // Stays empty when no unit is listed, as the busy row expects.
        std::vector<std::uint32_t> stored;
        for (const CoreLun& lun : luns()) {
            stored = {lun.lastLba, lun.blockSize};
        }
        EXPECT_EQ(stored, row.lastLbaAndBlockSize);
        EXPECT_EQ(pausedSeconds(), row.pauses);
    }
}

// At most 32 bytes of an identifier are kept, and a longer one is cut and logged with the size it
// needs. In the answer, byte 7 is the identifier's length and byte 1 the page code, so 0x80 there
// makes a successful command count as failed. Sense 5, 0x24, 0 means that the target lacks the
// page, and the second unit is not asked; with a last value of 1 it still is.
TEST_F(LunDiscovery, Identifiers)
{
    const std::string unable = "Debug: Unable to issue WWULN inquiry command ";
    const struct {
        std::size_t offered;
        Script script; // for the first of two units
        std::size_t taken;
        std::size_t unitsAsked;
        std::string log;
    } cases[] = {
        {32, {}, 32, 2, ""},
        {40, {}, 32, 2, "Debug: Lun (0) WWULN may not be complete, Buffer too small need 40\n"},
        {56, {.answer = {{7, {255}}}}, 32, 2, "Debug: Lun (0) WWULN may not be complete, Buffer too small need 255\n"},
        {8, {.answer = {{1, {0x80}}}}, 0, 2, unable + "(0x0) (Success)\n"},
        {8, {.status = busy}, 0, 2, unable + "(0x20000067) (Device busy)\n"},
        {8,
         {.status = checkCondition, .sense = Sense{5, 0x24}},
         0,
         1,
         "Debug: Lun (0) does not support WWULN via inquiry\n"},
        {8,
         {.status = checkCondition, .sense = Sense{5, 0x24, 1}},
         0,
         2,
         unable + "(0x20000040) (SCSI check condition)\nDebug:     Device id page sense key:  0x5, asc:  0x24, ascq:  "
                  "0x1\n"},
    };
    // A copy, because the call and the unit are filled into the row's script here.
    for (auto row : cases) {
        SCOPED_TRACE(row.log);
        row.script.call = identification;
        row.script.lun = 0;
        EXPECT_THAT(discover({{.count = 2, .id = fabric::Bytes(row.offered, 0x5A)}}, {row.script}),
                    HasSubstr("LUN object...\n\n" + row.log + "Info: Adding Lun (0)"));
        const CoreLun& lun = luns().at(0);
        EXPECT_EQ(fabric::Bytes(lun.wwuln.begin(), lun.wwuln.begin() + lun.wwulnLength),
                  fabric::Bytes(row.taken, 0x5A));
        EXPECT_EQ(fabric::calls(identification).size(), row.unitsAsked);
    }
    // An INQUIRY for vital product data page 0x83 with room for 64 bytes. Two headers of 4 bytes
    // leave 56 for the identifier, the longest offered above.
    EXPECT_THAT(fabric::calls(identification).at(0).request, ElementsAre(0x12, 0x01, 0x83, 0, 0x40, 0));
}

// A vendor and product that are merely the beginnings of the array's own names do not match, so
// those units are asked.
TEST_F(LunDiscovery, OneArrayIsNeverAskedForIdentifiers)
{
    for (const auto& [vendor, product, asked] :
         {std::tuple{"HOLMGREN", "KR3100", 0U}, {"HOLM", "KR31", 1U}, {"HOL", "KR310", 1U}}) {
        discover({{.vendor = vendor, .product = product}});
        EXPECT_EQ(fabric::calls(identification).size(), asked) << vendor << ' ' << product;
    }
}

// The lower five bits of the type byte choose the name, so 0x20 reads as Direct Access. Its upper
// bits are not zero, which is enough to skip the capacity and identifier commands.
TEST_F(LunDiscovery, OtherDevicesAreNamedButNotMeasured)
{
    const std::pair<std::uint8_t, std::string> types[] = {
        {0x01, "Sequential Access"}, {0x09, "Communications"}, {0x0A, "**Unknown**"},  {0x0C, "Array Controller"},
        {0x0F, "Optical Card"},      {0x10, "**Unknown**"},    {0x11, "Object Based"}, {0x12, "**Unknown**"},
        {0x20, "Direct Access"}, // supported at this LUN, but not there
    };
    for (const auto& [type, name] : types) {
        EXPECT_EQ(linesWith(discover({{.deviceType = type}}), "Adding Lun"), "Info: Adding Lun (0) [" + name + "]\n");
        EXPECT_EQ(luns().at(0).blockSize, 0xFEFEFEFE);
        EXPECT_EQ(fabric::calls(readCapacity).size() + fabric::calls(identification).size(), 0U);
    }
}

// Small blocks are counted by whole blocks to the megabyte: with 512 bytes that is 2048, and 4095
// / 2048 gives 1. At 768 KiB this would give 1 block and 1000 MB, so large blocks are scaled
// instead: 1000 * 768 / 1024 is 750. A block length of 0 must give 0 rather than divide by it, and
// the last row needs a result wider than 32 bits.
TEST(Capacity, InMegabytes)
{
    const struct {
        std::uint32_t lastLba;
        std::uint32_t blockLength;
        std::uint64_t megabytes;
    } cases[] = {
        {4095, 0, 0},       {4095, 512, 1},     {2016000, 520, 1000}, // 2016 whole blocks to the megabyte
        {1600, 65535, 100}, {1600, 65536, 100}, {1000, 768 * 1024, 750}, {0xFFFFFFFF, 4 << 20, 17179869180},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CapacityInMB(row.lastLba, row.blockLength), row.megabytes) << row.blockLength;
    }
}

} // namespace

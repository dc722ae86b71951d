// The core message log, the host's identity and the start of the operating-system services.
#include "core/oss.h"

#include "core/core_log.h"
#include "core/startup.h"
#include "core_fixture.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace {

using Oss = CoreTest;

/// The system's own text of the error, which differs between Windows and our layer, and between their languages.
std::string systemText(DWORD error)
{
    // The system allocates the buffer, so the call takes the address of the pointer, and the text
    // must be released with LocalFree. Inserts are ignored because no arguments are passed for
    // them.
    constexpr DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* text = nullptr;
    const DWORD length = FormatMessageA(flags, nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // On failure the pointer stays null and the length is 0, which gives an empty copy. The copy
    // must be made before the buffer is freed.
    std::string copy(text != nullptr ? text : "", length);
    LocalFree(text);
    if (copy.empty()) {
        throw std::runtime_error("the system has no text of error " + std::to_string(error));
    }
    return copy;
}

/// A processor that answers with these leaves, and with zeros for all others.
Processor identify(const char* vendor, std::map<std::uint32_t, CpuidRegisters> leaves)
{
    // CPUID leaf 0 returns the vendor's twelve characters in the order EBX, EDX, ECX.
    std::memcpy(&leaves[0].ebx, vendor, 4);
    std::memcpy(&leaves[0].edx, vendor + 4, 4);
    std::memcpy(&leaves[0].ecx, vendor + 8, 4);
    // The subscript adds a zeroed entry for a leaf that is missing. The map is this function's own
    // copy, so the caller's leaves stay as they were.
    return IdentifyProcessor([&](std::uint32_t leaf) { return leaves[leaf]; });
}

TEST_F(Oss, TheLogStartsEmptyAndCutsAMessageAfter511Characters)
{
    const std::string longest(511, 'x');
    // Written before the log is initialized, so it must be gone afterwards.
    CoreLog(LogLevel::info, "of an earlier life");
    InitializeCoreMessagesFile();
    CoreLog(LogLevel::warning, "%s", longest.c_str());
    // The 1 would be character 512 and is cut off. The level's name in front does not count
    // towards the limit, and a level outside the known ones is logged as Unknown.
    CoreLog(LogLevel{7}, "%s%d", longest.c_str(), 1);
    EXPECT_EQ(support::takeLog(support::coreLog), "Warning: " + longest + "\nUnknown: " + longest + "\n");
}

// Addresses of 4 and 6 bytes are printed in decimal with dots, and with any other length tried
// here the host name stands in. A name of 128 characters still fits; with 129 the result is
// unknown even though a usable address is set, so the name is needed first.
TEST_F(Oss, HostAddress)
{
    const struct {
        std::string name;
        std::vector<std::uint8_t> address;
        std::string text;
        int kind;
    } cases[] = {
        {"alpha", {192, 0, 2, 255}, "192.0.2.255", 4},
        {"alpha", {0, 2, 3, 4, 5, 200}, "0.2.3.4.5.200", 6},
        {"alpha", {}, "alpha", 2},
        {"alpha", std::vector<std::uint8_t>(16, 1), "alpha", 2},
        {std::string(128, 'n'), {}, std::string(128, 'n'), 2},
        {std::string(129, 'n'), {192, 0, 2, 7}, "<unknown>", 2},
    };
    for (const auto& row : cases) {
        win32::setComputer(row.name, row.address);
        const OSSHostAddress address = OSSGetHostAddress();
        EXPECT_EQ(address.text, row.text);
        EXPECT_EQ(static_cast<int>(address.kind), row.kind) << row.text;
    }
}

TEST_F(Oss, TheStopwatchRunsOnWhenTheTickCountWraps)
{
    // A month is 2,592,000,000 milliseconds, and a 32-bit tick count wraps at 4,294,967,296. The
    // first reading comes before the wrap and the second, at 5,184,000,000, after it. The watch is
    // read once a month, so less than one full wrap lies between two readings.
    constexpr std::uint32_t month = 30 * 24 * 3600;
    Stopwatch watch;
    for (const std::int64_t expected : {month, 2 * month}) {
        win32::skipPauses(std::chrono::seconds(month));
        OSSSleep(month);
        EXPECT_EQ(watch.seconds(), expected);
    }
}

TEST_F(Oss, AFailureOfTheLockIsLogged)
{
    // Only the wait fails. The lock object is still built, and its destructor then releases a
    // mutex that this thread does not own, which gives the second line.
    win32::failCall(win32::Call::waitForSingleObject, 1);
    EXPECT_EQ(logOf([] { const CoreLock lock; }),
              "Error: OSSEnterCriticalSection: Failed with (" + systemText(ERROR_GEN_FAILURE) + ")\n" +
                  "Error: OSSLeaveCriticalSection: Failed with (" + systemText(ERROR_NOT_OWNER) + ")\n");
}

TEST_F(Oss, TheStartLogsAndPrintsItsBanner)
{
    // The services are stopped and terminated first, so that OSSInitialize goes through a whole
    // start again.
    OSSStop();
    OSSTerminate();
    win32::setWindowsVersion(2, 5, false);
    std::string banner;
    EXPECT_EQ(
        logOf([&] { banner = support::standardOutputOf([] { EXPECT_EQ(OSSInitialize(), OSSStartFailure::none); }); }),
        "Debug: Inside OSSInitialize...\n"
        "Debug: Before _splitPath...\n"
        "Debug: The Platform ID is:  0x2.\n"
        "Debug: Running on a 32bit system.\n");
    EXPECT_EQ(banner, "Remote Agent for Windows NT/2000/XP/.NET\nVersion 1.00.1279-43\n");
    EXPECT_TRUE(OSSIsRunning());
}

// The version is queried a second time if the first query fails, and nothing is logged when both
// do. The line on 32 or 64 bits appears for platform 2 with major version 5, but not for major
// version 6 or platform 1. An unknown processor adds a line with its numbers in hexadecimal, so
// model 15 reads 0xf.
TEST_F(Oss, PlatformLines)
{
    const std::string nt = "Debug: The Platform ID is:  0x2.\n";
    const struct {
        std::uint32_t platform;
        std::uint32_t major;
        int failedQueries;
        const char* processor;
        std::string log;
    } cases[] = {
        {2, 5, 0, "Intel IEM64T", nt + "Debug: Running on a 64bit system 'Intel IEM64T'.\n"},
        {2, 5, 1, "", nt + "Debug: Running on a 64bit system ''.\n"},
        {2, 5, 2, "", ""},
        {2, 5, 0, "Unknown processor",
         nt + "Debug: Running on a 64bit system 'Unknown processor'.\n"
              "Debug: Unknown Processor Type (0x0), Family (0x6), Model (0xf)...\n"},
        {2, 6, 0, "", nt},
        {1, 5, 0, "", "Debug: The Platform ID is:  0x1.\n"},
    };
    for (const auto& row : cases) {
        win32::setWindowsVersion(row.platform, row.major, true);
        win32::failCall(win32::Call::getVersionEx, row.failedQueries);
        EXPECT_EQ(logOf([&] { OSSLogPlatform({row.processor, 0, 6, 15}); }), row.log);
    }
}

// In 0x1630 the type is 1, the family 6, the model 3 and the stepping 0. The digit above these in
// 0x10F40 is ignored, so it is named like 0x0F40. Signature 0x0660 alone does not settle the name:
// a cache descriptor byte of 0x40 makes it a Celeron. The lowest byte of EAX is no descriptor, so
// 0x40 there leaves a Pentium II, while 0x4001 has it one byte higher.
TEST(ProcessorName, OfIntelComesFromTheSignature)
{
    const struct {
        std::vector<std::uint32_t> signatures; // the digits are type, family, model and stepping
        const char* name;
        CpuidRegisters cacheDescriptors;
    } cases[] = {
        {{0x0440, 0x1440}, "486(TM) SL processor"},
        {{0x0470}, "Write-Back Enhanced DX2(TM) processor"},
        {{0x1480}, "DX4(TM) OverDrive(R) processor"},
        {{0x0480, 0x3480}, "DX4(TM) processor"},
        {{0x1510, 0x1520, 0x1540}, "Pentium(R) OverDrive(R) processor"},
        {{0x0510, 0x2520, 0x1530, 0x0540}, "Pentium(R) processor"},
        {{0x0619}, "Pentium(R) Pro processor"},
        {{0x1630}, "Pentium(R) II OverDrive(R) processor"},
        {{0x0630, 0x1650, 0x0660}, "Pentium(R) II processor", {.eax = 0x40}},
        {{0x0660}, "Celeron(TM) processor", {.eax = 0x4001}},
        {{0x0660}, "Celeron(TM) processor", {.edx = 0x40000000}},
        {{0x0670, 0x0680}, "Pentium(R) III processor"},
        {{0x06A0}, "Pentium(R) III Xeon processor"},
        {{0x0F00, 0x0F10, 0x0F50}, "Intel IA64 Itanium"},
        {{0x0F30, 0x10F40}, "Intel IEM64T"},
        {{0x06F0, 0x0F20, 0x0340}, "Unknown processor"},
    };
    for (const auto& row : cases) {
        for (const std::uint32_t signature : row.signatures) {
            EXPECT_EQ(identify("GenuineIntel", {{1, {signature}}, {2, row.cacheDescriptors}}).name, row.name)
                << std::hex << signature;
        }
    }
}

TEST(ProcessorName, OfAmdIsItsBrandTextAndOthersHaveNone)
{
    const char brand[48] = "AMD Opteron(tm) Processor of a test, 1234";
    std::map<std::uint32_t, CpuidRegisters> leaves{{1, {0x0F50}}};
    // The brand text fills three leaves from 0x80000002 on, 16 bytes in each.
    for (std::size_t part = 0; part < 3; ++part) {
        std::memcpy(&leaves[0x80000002 + static_cast<std::uint32_t>(part)], brand + 16 * part, 16);
    }
    // Leaf 0x80000000, which tells the highest extended leaf, is still zero here, so the brand
    // leaves must not be used although they are filled. The numbers come from signature 0x0F50:
    // type 0, family 15, model 5.
    EXPECT_THAT(identify("AuthenticAMD", leaves), testing::FieldsAre("", 0, 15, 5));
    leaves[0x80000000] = {0x80000008};
    EXPECT_THAT(identify("AuthenticAMD", leaves), testing::FieldsAre(brand, 0, 15, 5));
    // For another vendor the signature is not used either, so the numbers stay 0.
    EXPECT_THAT(identify("SomebodyElse", leaves), testing::FieldsAre("", 0, 0, 0));

    // All 48 bytes are now text with no zero to end it, so the name must stop at 47 characters.
    for (std::size_t part = 0; part < 3; ++part) {
        std::memset(&leaves[0x80000002 + static_cast<std::uint32_t>(part)], 'x', 16);
    }
    EXPECT_EQ(identify("AuthenticAMD", leaves).name, std::string(47, 'x')) << "a brand text without its terminator";
}

} // namespace

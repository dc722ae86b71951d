// One ordinary start and stop.
#include "lifecycle.h"

using namespace lifecycle;
using namespace support;
using namespace testing;

namespace {

using Start = ProviderTest;

// The factory is asked directly, without a start, so the trace holds nothing but its own lines. A
// strange name gets as far as the first line and gives null. The second name is accepted in small
// letters, so case does not count.
TEST_F(Start, OnlyTheProvidersOwnNameMakesOne)
{
    const standin::ProviderLibrary library(providerUnderTest());

    EXPECT_EQ(library.create("Varnel_FC_HBAProvider2"), nullptr);
    // Taking a log also empties it. The next comparison therefore sees only the lines of the
    // second request.
    EXPECT_EQ(takeLog(traceLog), "Varnel_FC_HBAProviderMain: Creating Provider...\n");

    // The object lives no longer than this statement, which is why the destructor's line is
    // already in the log taken next.
    EXPECT_NE(library.create("varnel_fc_hbaprovider"), nullptr);
    EXPECT_EQ(takeLog(traceLog), "Varnel_FC_HBAProviderMain: Creating Provider...\n"
                                 "Varnel_FC_HBAProviderMain: Provider name found...\n"
                                 "In Varnel_FC_HBAProvider constructor\n"
                                 "In Varnel_FC_HBAProvider destructor\n");
}

TEST_F(Start, TracesItsStepsAndBuildsTheProcessWideClassesInOrder)
{
    // Gives the two trace lines of each class's build, in the order of the names. "Namespace"
    // becomes "In Varnel_FC_Namespace::buildVarnelFCNamespaceInstances" and then the same with
    // "Returning from".
    const auto builds = [](const std::string& names) {
        std::string lines;
        for (const std::string& name : linesOf(names)) {
            for (const char* step : {"In", "Returning from"}) {
                lines.append(step).append(" Varnel_FC_").append(name);
                lines.append("::buildVarnelFC").append(name).append("Instances\n");
            }
        }
        return lines;
    };
    // The two blanks before "seconds" are where the measured time stood before its digits were
    // taken out.
    const std::string expected = "Varnel_FC_HBAProviderMain: Creating Provider...\n"
                                 "Varnel_FC_HBAProviderMain: Provider name found...\n"
                                 "In Varnel_FC_HBAProvider constructor\n"
                                 "Inside Varnel_FC_HBAProvider::initialize...\n"
                                 "After InitializeCoreMessagesFile...\n"
                                 "Calling init()...\n"
                                 "Varnel_FC_HBAProvider::time taken to initialize devices:  seconds.\n\n" +
                                 builds("ComputerSystem\nCIMXMLCommMech\nRegisteredProfile\nRegisteredSubProfile\n"
                                        "IndicationFilter");
    start();
    std::string trace = takeLog(traceLog);
    // The time differs from run to run, so all digits go before the comparison. At least one must
    // have gone, or no time was printed at all. The expected text must itself stay free of digits.
    EXPECT_GT(std::erase_if(trace, [](char character) { return character >= '0' && character <= '9'; }), 0U);
    EXPECT_EQ(trace, expected);

    // What is made from the server's answer about itself waits for the first query, whose frame it follows.
    const std::string frame = "classname- Varnel_FC_ComputerSystem\n";
    server().enumerateInstanceNames("Varnel_FC_ComputerSystem");
    EXPECT_THAT(takeLog(traceLog),
                HasSubstr(frame + builds("ObjectManager\nNamespace") + "In enumerateInstanceNames call for "));
    // The same query again: the call's line now follows the frame at once, which shows that the
    // two classes were built only once.
    server().enumerateInstanceNames("Varnel_FC_ComputerSystem");
    EXPECT_THAT(takeLog(traceLog), HasSubstr(frame + "In enumerateInstanceNames call for "));
}

TEST_F(Start, PrintsTheBannerAndBeginsANewCoreLog)
{
    win32::setWindowsVersion(2, 5, false);
    // Were the log continued and not begun anew, this line would come first and the StartsWith
    // below would fail.
    writeFile(coreLog, "from an earlier run\n");

    EXPECT_EQ(standardOutputOf([this] { start(); }), "Remote Agent for Windows NT/2000/XP/.NET\n"
                                                     "Version 1.00.1279-43\n"
                                                     "HDR support is ENABLED...\n");
    // The opening lines are fixed in their order, with the platform number 2 set above coming back
    // as 0x2. The semaphore's line may stand anywhere.
    EXPECT_THAT(readFile(coreLog), AllOf(StartsWith("Debug: Inside OSSInitialize...\n"
                                                    "Debug: Before _splitPath...\n"
                                                    "Debug: The Platform ID is:  0x2.\n"
                                                    "Debug: Running on a 32bit system.\n"
                                                    "Debug: OSS initialized...\n"
                                                    "Debug: Core initialized...\n"
                                                    "Debug: CorePollingLoop() starting...\n"),
                                         HasSubstr("Debug: About to release semaphore...\n")));
}

TEST_F(Start, TheStopDeletesTheClassObjectsInOrderAndThenEndsTheCore)
{
    start();
    server().enumerateInstanceNames("Assoc_ComputerSystem_SCSIProtocolEndpointHBA");
    server().enumerateInstanceNames("Assoc_SoftwareIdentity_RegisteredSubProfile");
    // Both logs are emptied after the queries, so what is compared below was written by the stop
    // alone. The comparisons are of whole logs: a line too many or out of place fails.
    takeLog(traceLog);
    takeLog(coreLog);

    EXPECT_EQ(standardOutputOf([this] { server().stop(); }), "");
    EXPECT_EQ(takeLog(traceLog), "In terminate provider call\n"
                                 "Inside destructor...\n"
                                 "Assoc_ComputerSystem_SCSIProtocolEndpointHBA: Inside destructor.\n");
    EXPECT_EQ(takeLog(coreLog), "Debug: Shutting Down...\n"
                                "Debug: CorePollingLoop() ending...\n"
                                "Debug: Deallocating Core resources...\n"
                                "Debug: Deallocating OSS resources...\n"
                                "Debug: Finished cleaning up resources...\n");
}

// The library stays loaded throughout, so this also shows that each start reads the file anew.
TEST_F(Start, TheFirstWordWithTheSwitchsNameDecides)
{
    // One rule fits all rows. Blanks of any kind separate words, and the first word that contains
    // the name decides. Its number is read after its last "=", or from its start if it has none,
    // and anything but zero switches on. So "=1=0" reads 0, "=0=+7up" reads 7,
    // "1HostDiscoveredResources" reads 1, and "0x1" stops at the x and reads 0. In " = 1" the name
    // stands alone as a word without a number.
    const std::pair<std::string, bool> files[] = {
        {"HostDiscoveredResources=1\n", true},
        {"", false},
        {"HostDiscoveredResources=1", true},
        {"HostDiscoveredResources = 1\n", false},
        {"#HostDiscoveredResources=1\n", true},
        {"hostdiscoveredresources=1\n", false},
        {"HostDiscoveredResources=-2\r\n", true},
        {"HostDiscoveredResources=1=0\n", false},
        {"Other=0\f\vHostDiscoveredResources=0=+7up\tHostDiscoveredResources=0\n", true},
        {"HostDiscoveredResources=0\nHostDiscoveredResources=1\n", false},
        {"1HostDiscoveredResources\n", true},
        {"HostDiscoveredResources=yes\n", false},
        {std::string(5000, 'x') + " HostDiscoveredResources=1\n", true},
        {"HostDiscoveredResources=0x1\n", false},
    };
    for (const auto& [text, on] : files) {
        SCOPED_TRACE(text);
        writeFile(switchFile, text);
        // The end of the version line is part of the match, so that the message about a file that
        // could not be opened would not slip through between the two lines.
        EXPECT_THAT(standardOutputOf([this] { start(); }),
                    EndsWith(on ? "-43\nHDR support is ENABLED...\n" : "-43\nHDR support is DISABLED...\n"));
        EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_StorageExtent"), SizeIs(on ? 5 : 0));
        server().stop();
    }
}

TEST_F(Start, AMissingSwitchFileIsReported)
{
    // An empty file also switches the support off, but silently. Only a file that is not there
    // brings the additional line.
    std::filesystem::remove(switchFile);
    EXPECT_THAT(standardOutputOf([this] { start(); }),
                EndsWith("\nCould not open localvarnelhbasmis.properties file, HDR support will be disabled...\n"
                         "HDR support is DISABLED...\n"));
}

TEST_F(Start, AServiceWithoutAnyAdapterGoesOn)
{
    fabric::set({});
    start();
    pollOnce();
    enumerateEveryClass(server());

    // The log speaks of terminating, yet the server still answers: there is no port, but the host
    // is still enumerated.
    EXPECT_THAT(coreLogLines(), Contains("Error: **NO** compatible HBAs found during scan - Terminating..."));
    EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_FCPort"), IsEmpty());
    EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_ComputerSystem"), SizeIs(1));
}

TEST_F(Start, CtrlCIsLoggedAndPassedOnToTheServersOwnHandler)
{
    ServerConsole console;
    start();

    console.pressCtrlC();
    // A console handler runs on a thread of its own on Windows, so the interrupt is awaited and
    // not looked up at once.
    EXPECT_TRUE(eventually([&console] { return console.interruptsReached() == 1; }));
    EXPECT_THAT(coreLogLines(), Contains(ctrlCLine));

    // After the stop the same key press must no longer pass through the provider.
    server().stop();
    expectCtrlCGoesStraightToTheServer(console);
}

} // namespace

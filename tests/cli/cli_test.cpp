// varnel-host as a user runs it: the real executable and the product library, in a copy of the example.
#include "process.h"
#include "support/sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

using namespace support;
using namespace testing;
namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// The last part is the port's address, which `gi` prints as PermanentAddress. The text is spliced
// into regular expressions below, so it must hold no character that is special in one.
const std::string firstPortId = "ABC12345W_200000AABBCCDD01_210000AABBCCDD01";

// Process hands the words to the program without a shell, so quotes, line feeds and odd bytes
// arrive as written. If `wait` throws, the temporary Process still ends the child as it is
// destroyed.
Outcome run(Words arguments, const std::string& input = "")
{
    arguments.insert(arguments.begin(), HOST);
    return Process(arguments, input).wait();
}

/// The lines that a command which has to succeed answers with.
Words answerTo(const Words& arguments, const std::string& input = "")
{
    // A failed status is reported with what the program wrote on standard error, and the test goes
    // on: ASSERT_EQ cannot be used in a function that returns a value.
    const Outcome outcome = run(arguments, input);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    return linesOf(outcome.output);
}

// GoogleTest makes a new fixture for each test, so files that one test removes or rewrites are
// whole again for the next.
class Cli : public Test {
    ExampleDirectory m_directory;
};

TEST_F(Cli, WithoutACommandListsTheClassesAndThePorts)
{
    const Words lines = answerTo({});
    // MatchesRegex has to match the whole line, so only lines of a class name and a number count.
    // A class more or less in the provider changes the 47.
    EXPECT_THAT(lines, Contains(MatchesRegex("(Varnel_FC|Assoc)_[A-Za-z_]+ +[0-9]+")).Times(47));
    // Each matcher needs a line of its own, in any order, and other lines may stand between them.
    EXPECT_THAT(lines, IsSupersetOf({
                           MatchesRegex("Varnel_FC_FCPort +3"),
                           MatchesRegex("Varnel_FC_StorageExtent +5"),
                           MatchesRegex(firstPortId + " +210000AABBCCDD01 +OK +4.25 Gbit/s"),
                           MatchesRegex("ABC12345W_.* 210000AABBCCDD02 +OK +4.25 Gbit/s"),
                           MatchesRegex("B52081_.* 210000AABBCCEE01 +OK +2.125 Gbit/s"),
                       }));
    EXPECT_THAT(lines, Each(Not(HasSubstr("HDR support")))) << "what the provider prints is no answer";
}

TEST_F(Cli, ANameThatOneQueryPrintsServesTheNext)
{
    const Words ports = answerTo({"ni", "CIM_FCPort"});
    // This is an assertion that ends the test, because `ports[0]` is read next and does not exist
    // in an empty answer.
    ASSERT_THAT(ports, ElementsAre(HasSubstr("DeviceID=\"" + firstPortId + '"'), _, _));
    const std::string& port = ports[0];

    // The two properties may come in either order. The empty string is a blank line that the
    // program prints after the instance.
    EXPECT_THAT(answerTo({"gi", port, "--properties", "Speed,PermanentAddress"}),
                UnorderedElementsAre(StartsWith("// "), "instance of Varnel_FC_FCPort {", "    Speed = 4250000000;",
                                     "    PermanentAddress = \"210000AABBCCDD01\";", "};", ""));

    const char* association = "Assoc_PortController_FCPort";
    // The port is the Dependent end of this association, so asking from that end leads to its
    // controller. Asked from the Antecedent end, the same port has no answer, which is still a
    // success with status 0.
    EXPECT_THAT(answerTo({"an", port, "--assoc-class", association, "--role", "Dependent", "--result-role",
                          "Antecedent", "--result-class", "CIM_PortController"}),
                ElementsAre(HasSubstr(":Varnel_FC_PortController.")));
    EXPECT_THAT(answerTo({"an", port, "--assoc-class", association, "--role", "Antecedent"}), IsEmpty());
    EXPECT_THAT(answerTo({"rn", port, "--assoc-class", association}), ElementsAre(HasSubstr(association)));
}

TEST_F(Cli, WorksInTheDirectoryThatItIsGiven)
{
    fs::create_directory("other");
    // A speed of 2 here comes out as 2125000000 below, the rate that the listing shows as 2.125
    // Gbit/s.
    writeFile("other/fabric.json",
              R"({"ports": [{"nodeWWN": "200000AABBCC0001", "portWWN": "210000AABBCC0001", "speed": 2}]})");

    EXPECT_THAT(answerTo({"--dir", "other", "ei", "Varnel_FC_FCPort", "--properties", "Speed"}),
                ElementsAre(HasSubstr("210000AABBCC0001"), "instance of Varnel_FC_FCPort {", "    Speed = 2125000000;",
                            "};", ""));
    // Both halves are needed: the log must be in the given directory, and none may appear where
    // the program was started.
    EXPECT_TRUE(fs::exists(fs::path("other") / coreLog));
    EXPECT_FALSE(fs::exists(coreLog));
}

TEST_F(Cli, BatchAnswersEachLineInOneLifeOfTheProvider)
{
    // The order matters, because the lines share one provider. The same testIndication fails
    // before the subscription and succeeds after it; the alert it raises is handed out once, so
    // the second `alerts` is empty. Malformed JSON, an unknown operation and a path of the wrong
    // type get code 4 (invalid parameter), an instance that does not exist gets code 6 (not
    // found), and the lines after them are still answered.
    const std::pair<const char*, Matcher<std::string>> dialogue[] = {
        {R"({"op":"testIndication"})", HasSubstr(R"("ReturnValue":false,"returnMsg":"Can't Executed)")},
        {R"({"op":"subscribe"})", R"({"ok":[]})"},
        {R"({"op":"testIndication"})", HasSubstr(R"("ReturnValue":true,"returnMsg":"Executed successfully)")},
        {R"({"op":"alerts"})", MatchesRegex(R"(."ok":.."path":"root/varnel:Varnel_Indications",.*"AlertType":5,.*)")},
        {R"({"op":"alerts"})", R"({"ok":[]})"},
        {R"({"op":)", StartsWith(R"({"error":{"code":4,)")},
        {R"({"op":"dance"})", StartsWith(R"({"error":{"code":4,)")},
        {R"({"op":"getInstance","path":7})", StartsWith(R"({"error":{"code":4,)")},
        {R"({"op":"getInstance","path":"Varnel_FC_FCPort.DeviceID=\"none\""})", StartsWith(R"({"error":{"code":6,)")},
        {R"({"op":"enumerateInstances","class":"CIM_FCPort","properties":["OperationalStatus"]})",
         EndsWith(R"("properties":{"OperationalStatus":[2]}}]})")},
    };
    std::string requests;
    std::vector<Matcher<std::string>> answers;
    for (const auto& [request, answer] : dialogue) {
        requests += std::string(request) + '\n';
        // A plain string becomes a matcher for exactly that text.
        answers.push_back(answer);
    }
    // One answer line is expected for each request, in the order of the requests.
    EXPECT_THAT(answerTo({"batch"}, requests), ElementsAreArray(answers));
    EXPECT_THAT(linesOf(readFile(traceLog)), Contains("In Varnel_FC_HBAProvider constructor").Times(1));
}

// Standard output must stay empty, so that a script reading it never takes an error for an answer.
void expectOneErrorLine(const Outcome& outcome, const std::string& telling)
{
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_THAT(linesOf(outcome.errors), ElementsAre(AllOf(StartsWith("varnel-host: "), HasSubstr(telling))));
}

TEST_F(Cli, AMistakeGetsOneErrorLine)
{
    // The name ends in a line feed, which would split the message in two if it were repeated as it
    // stands.
    expectOneErrorLine(run({"gi", "Varnel_FC_FCPort.DeviceID=\"open\n"}), "malformed object name");
    expectOneErrorLine(run({"ei", "Varnel_FC_Toaster"}), "no such class: Varnel_FC_Toaster");
    // The byte FF occurs in no valid UTF-8 text.
    expectOneErrorLine(run({"ei", "\xFF"}), "CIM_ERR_INVALID_PARAMETER");
    expectOneErrorLine(run({"ei"}), "CLASS");
    expectOneErrorLine(run({"--dir", "nowhere"}), "nowhere");
}

TEST_F(Cli, ABrokenMofFileGetsOneErrorLine)
{
    // The executable looks for its classes beside its own folder, so a copy of it is given other ones.
    const fs::path build = fs::path(HOST).parent_path().parent_path();
    // The folder must be there first: copying a file to an existing directory puts it inside under
    // its own name.
    fs::create_directory("bin");
    fs::copy(HOST, "bin");
    fs::create_directory_symlink(build / "lib", "lib");
    // This one is copied rather than linked, since the next step rewrites a file in it and would
    // otherwise change the build's own.
    fs::copy(build / "share", "share", fs::copy_options::recursive);
    writeFile("share/varnel-host/Varnel_FC_HBAProvider.mof", "class Varnel_Broken\n{\n    string Name\n};\n");

    expectOneErrorLine(Process({"bin/varnel-host"}).wait(), "Varnel_FC_HBAProvider.mof:4");
}

// A host that died of the signal would show here as a negative status, such as -15 for SIGTERM,
// and without the lines of its clean-up.
void expectOrderlyEnd(Process& host)
{
    const Outcome outcome = host.wait();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_THAT(outcome.errors, EndsWith("Disable Indication done\n"));
    EXPECT_THAT(readFile(coreLog), HasSubstr("Finished cleaning up resources..."));
}

TEST_F(Cli, WatchStopsTheProviderWhenItIsInterrupted)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Process host({HOST, "watch"});
        // The signal must wait until the provider is running, or it could end the program before
        // there is anything to stop. The text cannot be left from the round before, as each new
        // Process empties the error file.
        ASSERT_TRUE(host.awaitError("Indication Enabled"));
        host.send(signal);
        expectOrderlyEnd(host);
    }
}

TEST_F(Cli, WithoutAnAdapterOnlyAHostOnATerminalIsInterrupted)
{
    fs::remove("fabric.json");
    EXPECT_THAT(answerTo({}), Contains("No FC ports."));

    // O_NOCTTY keeps the terminal from becoming the test's own, and O_CLOEXEC keeps this end of it
    // out of the child.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(unlockpt(terminal), 0);
    Process host({HOST, "watch"}, "", ptsname(terminal));
    // No signal is sent here, so the host has to end on its own. This end of the terminal stays
    // open until then, because closing it would hang up on the host.
    expectOrderlyEnd(host);
    close(terminal);
}

TEST_F(Cli, TheFabricScanReportsWhatItFinds)
{
    writeFile("agent.properties", "node.agent.fabric.scanning.enable=1\n");
    // `answerTo` would drop standard error, where the scan reports.
    const Outcome outcome = run({"ni", "CIM_FCPort"});

    EXPECT_THAT(linesOf(outcome.output), SizeIs(3));
    EXPECT_THAT(outcome.errors,
                AllOf(HasSubstr("***Rebuilding Device List.\n"), HasSubstr("Parsed Switch IP address: 192.0.2.10\n"),
                      ContainsRegex("Product Id +: Array"), ContainsRegex("Product Id +: Tape")));
}

} // namespace

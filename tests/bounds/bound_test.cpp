// The bounds of every test program (bounded_wait.h), tried on one whose tests hang on purpose (hang_program.cpp), with
// bounds short enough to sit out: each must end it when its time is up, say what hung, and leave nothing behind.
#include "child_process.h"

#include "support/bounded_wait.h"
#include "support/sandbox.h"
#include "support/temporary_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Le;
using testing::Optional;

/// The bound that a case tries; the other one is three times as long, which it never reaches.
constexpr std::chrono::seconds tried = 4s;
constexpr std::chrono::seconds untried = 3 * tried;

/// How long past its bound the end may reach this program, which reads the hung one's standard error: on a busy
/// machine, also one of two processors, up to 2 s, on Linux and under Wine alike. The hung program's own clock tells it
/// closer.
constexpr std::chrono::seconds lateness = 3s;

/// How long past its bound the program itself sees that the bound's time is up. Its watch sleeps until then, and a busy
/// machine wakes it a little late; one that looked once a second would be up to 1 s late.
constexpr std::chrono::milliseconds watchLateness = 250ms;

enum class Tried { test, wait };

struct Hang {
    const char* name;
    const char* test; ///< of the hang program
    Tried bound;
    const char* said; ///< at the start of a line on standard error
};

void PrintTo(const Hang& hang, std::ostream* stream)
{
    *stream << hang.test;
}

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

/// How long what hung had run when the program ended, as it says at the end of the line: "..., at 4.02 s."
std::optional<double> secondsSaid(const std::string& line)
{
    const std::size_t at = line.rfind(", at ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::stod(line.substr(at + 5));
}

/// In a folder of its own, which takes the hang program's standard output.
class Bound : public testing::TestWithParam<Hang> {
private:
    support::TemporaryDirectory m_folder;
};

TEST_P(Bound, EndsTheHungProgramInTimeAndItsChildAndPutsBackWhatTheTestChanged)
{
    const Hang& hang = GetParam();
    const auto limit = [&hang](Tried bound) { return std::to_string((hang.bound == bound ? tried : untried).count()); };
    const Clock::time_point started = Clock::now();
    ChildProcess program({(thisProgram().parent_path() / HANG_PROGRAM).string(),
                          std::string("--gtest_filter=") + hang.test, "--wait_limit=" + limit(Tried::wait),
                          "--test_limit=" + limit(Tried::test)},
                         "output.txt", true);
    // It may take long to start under Wine, while the other tests run.
    const std::optional<std::string> folder = program.errorLineWithin("hangs in ", support::waitLimit);
    ASSERT_TRUE(folder) << program.errors();
    const Clock::time_point hung = Clock::now();
    support::nextStep();

    // The bound, the lateness, and a margin for a machine that is busier still.
    const std::optional<std::string> said = program.errorLineWithin(hang.said, 20s);
    const Clock::time_point ended = Clock::now();
    EXPECT_TRUE(said) << "It did not say: " << hang.said << "\n" << program.errors();
    if (said) {
        // The bound begins once the program runs, and at the latest when it hangs.
        EXPECT_GE(secondsBetween(started, ended), tried.count()) << "It ended too soon:\n" << program.errors();
        EXPECT_LE(secondsBetween(hung, ended), (tried + lateness).count())
            << "It ended too late for a bound of " << tried.count() << " s:\n"
            << program.errors();
        EXPECT_THAT(
            secondsSaid(*said),
            Optional(AllOf(Ge(tried.count()), Le(std::chrono::duration<double>(tried + watchLateness).count()))))
            << "The time when it ended, by its own clock, for a bound of " << tried.count() << " s:\n"
            << program.errors();
    }
    // Up to 3 s to put back the output and remove the folder, and a margin, which is still well below the 40 s that the
    // child process stays.
    EXPECT_TRUE(program.errorsCloseWithin(10s)) << "The program or its child process still runs:\n" << program.errors();
    EXPECT_EQ(program.endWithin(5s), 1);
    EXPECT_THAT(support::readFile("output.txt"),
                HasSubstr("\nWhat the test printed on standard output:\nprinted before the hang\n"
                          "(the end of what the test printed)\n"));
    EXPECT_FALSE(std::filesystem::exists(*folder)) << *folder;

    // What a bound that failed left behind.
    program.end();
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    , Bound,
    testing::Values(
        Hang{"InATest", "Hang.InATest", Tried::test,
             "Hang.InATest did not end within 4 s of its start or of its last step: it hangs outside the bounded "
             "waits."},
        Hang{"InABoundedWait", "Hang.InABoundedWait", Tried::wait,
             "Hang.InABoundedWait gave up after 4 s of waiting for a release that never comes."},
        Hang{"InSetUp", "HangInSetUp.NeverBegins", Tried::test,
             "HangInSetUp.NeverBegins did not end within 4 s of its start"},
        Hang{"InSuiteSetUp", "HangInSuiteSetUp.NeverBegins", Tried::test,
             "HangInSuiteSetUp's set-up (SetUpTestSuite) did not end within 4 s of its start"},
        Hang{"InATaskOfSuiteSetUp", "HangInATaskOfSuiteSetUp.NeverBegins", Tried::wait,
             "HangInATaskOfSuiteSetUp's set-up (SetUpTestSuite) gave up after 4 s of waiting for a task that never "
             "ends."},
        Hang{"InSuiteTearDown", "HangInSuiteTearDown.Ends", Tried::test,
             "HangInSuiteTearDown's tear-down (TearDownTestSuite) did not end within 4 s of its start"},
        Hang{"InEnvironmentSetUp", "Environment.NeverBegins", Tried::test,
             "The global environments' set-up (testing::Environment::SetUp) did not end within 4 s of its start"},
        Hang{"InEnvironmentTearDown", "Environment.Ends", Tried::test,
             "The global environments' tear-down (testing::Environment::TearDown) did not end within 4 s of its "
             "start"},
        Hang{"AfterTheTests", "HangAfterTheTests.Ends", Tried::test,
             "What follows the tests (the report of their results, static destructors, atexit handlers) did not end "
             "within 4 s of its start"},
        Hang{"InTheSecondOfTwoWaits", "Hang.InTheSecondOfTwoWaits", Tried::wait,
             "Hang.InTheSecondOfTwoWaits gave up after 4 s of waiting for the second of two waits."},
        Hang{"HoldingTheLockOfStandardError", "Hang.HoldingTheLockOfStandardError", Tried::test,
             "Hang.HoldingTheLockOfStandardError did not end within 4 s of its start"}),
    [](const testing::TestParamInfo<Hang>& hang) { return hang.param.name; });

} // namespace

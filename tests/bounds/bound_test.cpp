// The bounds of every test program (bounded_wait.h), tried on one whose tests hang on purpose (hang_program.cpp), with
// bounds short enough to sit out: each must end it within its bound, say what hung, and leave nothing behind.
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
using testing::HasSubstr;

struct Hang {
    const char* name;
    const char* test; ///< of the hang program
    const char* said; ///< on standard error, with a bounded wait's bound of 1 s and a test's of 4 s
};

void PrintTo(const Hang& hang, std::ostream* stream)
{
    *stream << hang.test;
}

/// In a folder of its own, which takes the hang program's standard output.
class Bound : public testing::TestWithParam<Hang> {
private:
    support::TemporaryDirectory m_folder;
};

TEST_P(Bound, EndsTheHungProgramAndItsChildAndPutsBackWhatTheTestChanged)
{
    const Hang& hang = GetParam();
    ChildProcess program({(thisProgram().parent_path() / HANG_PROGRAM).string(),
                          std::string("--gtest_filter=") + hang.test, "--wait_limit=1", "--test_limit=4"},
                         "output.txt", true);
    // It may take long to start under Wine, while the other tests run.
    const std::optional<std::string> folder = program.errorLineWithin("hangs in ", support::waitLimit);
    ASSERT_TRUE(folder) << program.errors();
    support::nextStep();

    // 4 s, up to a second for the watch to see it, and up to 3 s to put back the output and remove the folder; and a
    // margin for a machine that is busy, which is still well below the 40 s that the child process stays.
    EXPECT_TRUE(program.errorsCloseWithin(20s)) << "The program or its child process still runs:\n" << program.errors();
    EXPECT_EQ(program.endWithin(5s), 1);
    EXPECT_THAT(program.errors(), HasSubstr(hang.said));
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
        Hang{"InATest", "Hang.InATest",
             "Hang.InATest did not end within 4 s of its start or of its last step: it hangs outside the bounded "
             "waits."},
        Hang{"InABoundedWait", "Hang.InABoundedWait",
             "Hang.InABoundedWait gave up after 1 s of waiting for a release that never comes."},
        Hang{"InSetUp", "HangInSetUp.NeverBegins", "HangInSetUp.NeverBegins did not end within 4 s of its start"},
        Hang{"InSuiteSetUp", "HangInSuiteSetUp.NeverBegins",
             "HangInSuiteSetUp's set-up (SetUpTestSuite) did not end within 4 s of its start"},
        Hang{"InATaskOfSuiteSetUp", "HangInATaskOfSuiteSetUp.NeverBegins",
             "HangInATaskOfSuiteSetUp's set-up (SetUpTestSuite) gave up after 1 s of waiting for a task that never "
             "ends."},
        Hang{"InSuiteTearDown", "HangInSuiteTearDown.Ends",
             "HangInSuiteTearDown's tear-down (TearDownTestSuite) did not end within 4 s of its start"},
        Hang{"InEnvironmentSetUp", "Environment.NeverBegins",
             "The global environments' set-up (testing::Environment::SetUp) did not end within 4 s of its start"},
        Hang{"InEnvironmentTearDown", "Environment.Ends",
             "The global environments' tear-down (testing::Environment::TearDown) did not end within 4 s of its "
             "start"}),
    [](const testing::TestParamInfo<Hang>& hang) { return hang.param.name; });

} // namespace

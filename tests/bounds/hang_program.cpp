// Tests that hang on purpose, each at another stage of a test program, for bound_test.cpp to run one at a time with
// short bounds. Before it hangs, each does what a real test may have done by then: it works in a folder of its own, has
// started a child process, and prints on standard output while that goes to a file.
#include "child_process.h"

#include "support/bounded_wait.h"
#include "support/null_device.h"
#include "support/sandbox.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace {

[[noreturn]] void hang()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

/// Says on standard error where it works, which bound_test.cpp reads, and then hangs in `hang`. The bound starts afresh
/// there, so that a slow start does not count.
void hangAsATestMay(const std::function<void()>& hang)
{
    const support::TemporaryDirectory folder;
    const ChildProcess child({thisProgram().string(), "--gtest_filter=ChildProcess.StaysUntilEnded"},
                             support::nullDevice, false);
    support::standardOutputOf([&hang] {
        std::puts("printed before the hang");
        std::fprintf(stderr, "hangs in %s\n", std::filesystem::current_path().string().c_str());
        support::nextStep();
        hang();
    });
}

TEST(Hang, InATest)
{
    hangAsATestMay(hang);
}

TEST(Hang, InABoundedWait)
{
    hangAsATestMay([] { support::bounded("a release that never comes", hang); });
}

/// A hundred waits that end come first, more than a table of waits might hold. The second wait begins while the first
/// runs, and hangs after the first has ended.
TEST(Hang, InTheSecondOfTwoWaits)
{
    hangAsATestMay([] {
        for (int each = 0; each < 100; ++each) {
            support::bounded("a wait that ends", [] {});
        }
        std::promise<void> secondBegan;
        std::thread second;
        support::bounded("the first of two waits", [&] {
            second = std::thread([&secondBegan] {
                support::bounded("the second of two waits", [&secondBegan] {
                    secondBegan.set_value();
                    hang();
                });
            });
            secondBegan.get_future().wait();
        });
        second.join();
    });
}

/// The watch must write past the C library's lock of standard error, which a hung thread may hold.
TEST(Hang, HoldingTheLockOfStandardError)
{
    hangAsATestMay([] {
#ifdef _WIN32
        _lock_file(stderr);
#else
        flockfile(stderr);
#endif
        hang();
    });
}

class HangInSetUp : public testing::Test {
protected:
    void SetUp() override { hangAsATestMay(hang); }
};

TEST_F(HangInSetUp, NeverBegins)
{
    FAIL() << "the set-up returned";
}

class HangInSuiteSetUp : public testing::Test {
protected:
    static void SetUpTestSuite() { hangAsATestMay(hang); }
};

TEST_F(HangInSuiteSetUp, NeverBegins)
{
    FAIL() << "the suite's set-up returned";
}

class HangInATaskOfSuiteSetUp : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        hangAsATestMay([] { support::Task("a task that never ends", hang).get(); });
    }
};

TEST_F(HangInATaskOfSuiteSetUp, NeverBegins)
{
    FAIL() << "the suite's set-up returned";
}

class HangInSuiteTearDown : public testing::Test {
protected:
    static void TearDownTestSuite() { hangAsATestMay(hang); }
};

TEST_F(HangInSuiteTearDown, Ends)
{
    SUCCEED();
}

/// Hangs in its set-up or its tear-down when the program runs the test that stands for that alone.
class HangInEnvironment : public testing::Environment {
    void SetUp() override { hangFor("Environment.NeverBegins"); }
    void TearDown() override { hangFor("Environment.Ends"); }

    static void hangFor(const char* test)
    {
        if (GTEST_FLAG_GET(filter) == test) {
            hangAsATestMay(hang);
        }
    }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new HangInEnvironment);

TEST(Environment, NeverBegins)
{
    FAIL() << "the environment's set-up returned";
}

TEST(Environment, Ends)
{
    SUCCEED();
}

/// Hangs when the program ends, after the report of the results.
TEST(HangAfterTheTests, Ends)
{
    std::atexit([] { hangAsATestMay(hang); });
}

/// The child process of each, which holds the standard error of the program that hangs, as a test's may hold the test
/// runner's pipes. It ends by itself in the end, should the bound fail to end it.
TEST(ChildProcess, StaysUntilEnded)
{
    std::this_thread::sleep_for(std::chrono::seconds(40));
}

} // namespace

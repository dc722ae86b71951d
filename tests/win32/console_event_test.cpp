// CTRL-C as a console raises it, on either platform. Each case runs in a child process, which tells on standard error
// what happens to it.
#include "support/bounded_wait.h"
#include "win32_test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

void tell(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

/// Gives the child a console of its own, or none, and ends it should it hang.
void beginChild(bool withConsole)
{
#ifdef _WIN32
    FreeConsole();
    if (withConsole && !AllocConsole()) {
        tell("no console;");
    }
#else
    alarm(support::waitLimit.count());
    signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    // A console is a controlling terminal, which only a new session can get.
    setsid();
    if (withConsole) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || open(ptsname(master), O_RDWR) < 0) {
            tell("no console;");
        }
    }
#endif
}

/// A handler is called on a thread of its own, so the child waits for it.
HANDLE g_handled = nullptr;
constexpr auto patience = static_cast<DWORD>(std::chrono::milliseconds(support::waitLimit).count());

BOOL WINAPI passingHandler(DWORD event)
{
    tell(event == CTRL_C_EVENT ? "passed on;" : "passed on another;");
    return FALSE;
}

BOOL WINAPI consumingHandler(DWORD event)
{
    tell(event == CTRL_C_EVENT ? "consumed;" : "consumed another;");
    SetEvent(g_handled);
    return TRUE;
}

void generate()
{
    tell(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? "" : "refused;");
}

class ConsoleEventDeathTest : public Win32Test {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConsoleEventDeathTest, HandlersAddedLastComeFirstAndTheLastOneEndsTheProcess)
{
    const auto child = [] {
        beginChild(true);
        g_handled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetConsoleCtrlHandler(passingHandler, TRUE);
        SetConsoleCtrlHandler(consumingHandler, TRUE);
        generate();
        WaitForSingleObject(g_handled, patience);
        SetConsoleCtrlHandler(consumingHandler, FALSE);
        generate();
        WaitForSingleObject(g_handled, patience);
        tell("survived;");
        std::exit(0);
    };
#ifdef _WIN32
    // Windows' own handler, which comes last, ends the process with an exit code that its documentation leaves open.
    const auto endedByTheEvent = [](int) { return true; };
#else
    const auto endedByTheEvent = testing::KilledBySignal(SIGINT);
#endif
    EXPECT_EXIT(child(), endedByTheEvent, "^consumed;passed on;$");
}

TEST_F(ConsoleEventDeathTest, WithoutAConsoleNoEventIsGenerated)
{
    const auto child = [] {
        beginChild(false);
        g_handled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetConsoleCtrlHandler(consumingHandler, TRUE);
        generate();
        tell(WaitForSingleObject(g_handled, 0) == WAIT_TIMEOUT ? "not handled;" : "handled;");
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "^refused;not handled;$");
}

} // namespace

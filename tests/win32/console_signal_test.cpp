// CTRL-C as SIGINT, and the signals that the threads of the Windows calls leave to the server. POSIX has them alone.
// Each case of a console runs in a child process, which tells on standard error what happens to it.
#include "support/bounded_wait.h"
#include "win32_test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

using testing::ExitedWithCode;

sem_t g_interruptOver;

void tell(std::string_view text)
{
    if (write(STDERR_FILENO, text.data(), text.size()) < 0) {
        _exit(2);
    }
}

void maskInterrupt(int how)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(how, &interrupt, nullptr);
}

/// Undoes whatever the child inherited from the test's runner, and ends it should it hang.
void beginChild(void (*disposition)(int))
{
    alarm(support::waitLimit.count());
    sem_init(&g_interruptOver, 0, 0);
    signal(SIGINT, disposition);
    maskInterrupt(SIG_UNBLOCK);
}

void interruptAndWait()
{
    kill(getpid(), SIGINT);
    while (sem_wait(&g_interruptOver) != 0) {
    }
}

bool isInterruptPending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGINT) == 1;
}

void (*currentDisposition())(int)
{
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    return action.sa_handler;
}

void serversHandler(int)
{
    tell("server;");
    sem_post(&g_interruptOver);
}

BOOL passingHandler(DWORD)
{
    struct Witness {
        ~Witness() { tell("thread gone;"); }
    };
    thread_local const Witness witness;
    tell("passed on;");
    return FALSE;
}

BOOL consumingHandler(DWORD)
{
    tell("consumed;");
    sem_post(&g_interruptOver);
    return TRUE;
}

class ConsoleDeathTest : public Win32Test {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConsoleDeathTest, TheHandlerRunsAndThenTheInterruptEndsTheProcess)
{
    const auto child = [] {
        beginChild(SIG_DFL);
        SetConsoleCtrlHandler(passingHandler, TRUE);
        interruptAndWait();
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGINT), "^passed on;$");
}

TEST_F(ConsoleDeathTest, HandlersComeBeforeTheServersOwnAndLeaveNothingBehind)
{
    const auto child = [] {
        beginChild(serversHandler);
        SetConsoleCtrlHandler(passingHandler, TRUE);
        SetConsoleCtrlHandler(consumingHandler, TRUE);
        interruptAndWait();
        SetConsoleCtrlHandler(consumingHandler, FALSE);
        interruptAndWait();
        SetConsoleCtrlHandler(passingHandler, FALSE);
        tell(currentDisposition() == serversHandler ? "restored;" : "not restored;");
        _exit(0);
    };
    EXPECT_EXIT(child(), ExitedWithCode(0), "^consumed;passed on;server;thread gone;restored;$");
}

TEST_F(ConsoleDeathTest, TheServersChoiceOfDispositionIsRespected)
{
    const auto child = [] {
        beginChild(SIG_IGN);
        SetConsoleCtrlHandler(passingHandler, TRUE);
        tell(currentDisposition() == SIG_IGN ? "still ignored;" : "caught;");
        signal(SIGINT, serversHandler);
        SetConsoleCtrlHandler(passingHandler, FALSE);
        tell(currentDisposition() == serversHandler ? "later one kept;" : "later one lost;");
        _exit(0);
    };
    EXPECT_EXIT(child(), ExitedWithCode(0), "^still ignored;later one kept;$");
}

/// Generates CTRL-C in a new session whose process group has a second member. Both hold the signal back, so that it
/// can be seen pending.
void generateInNewSession(bool withTerminal)
{
    beginChild(SIG_DFL);
    maskInterrupt(SIG_BLOCK);
    setsid();
    if (withTerminal) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || open(ptsname(master), O_RDWR) < 0) {
            tell("no pseudo-terminal;");
        }
    }

    int generated[2];
    if (pipe(generated) != 0) {
        _exit(2);
    }
    if (fork() == 0) {
        close(generated[1]);
        char ignored = 0;
        tell(read(generated[0], &ignored, 1) == 0 && !isInterruptPending() ? "other spared;" : "other interrupted;");
        _exit(0);
    }
    tell(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? "sent;" : "refused;");
    tell(isInterruptPending() ? "interrupted;" : "spared;");
    close(generated[1]);
    wait(nullptr);
    _exit(0);
}

TEST_F(ConsoleDeathTest, AGeneratedEventNeedsATerminalAndReachesThisProcessOnly)
{
    EXPECT_EXIT(generateInNewSession(true), ExitedWithCode(0), "^sent;interrupted;other spared;$");
    EXPECT_EXIT(generateInNewSession(false), ExitedWithCode(0), "^refused;spared;other spared;$");
}

DWORD WINAPI tellBlockedSignals(LPVOID)
{
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGTERM), 1);
    EXPECT_EQ(sigismember(&blocked, SIGINT), 1);
    EXPECT_EQ(sigismember(&blocked, SIGSEGV), 0);
    return 0;
}

using Thread = Win32Test;

TEST_F(Thread, TakesNoSignalsButItsOwnFaults)
{
    HANDLE thread = CreateThread(nullptr, 0, tellBlockedSignals, nullptr, 0, nullptr);
    EXPECT_EQ(support::bounded("the thread's end", [thread] { return WaitForSingleObject(thread, INFINITE); }),
              WAIT_OBJECT_0);
    CloseHandle(thread);
}

} // namespace

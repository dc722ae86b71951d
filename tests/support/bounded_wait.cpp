#include "support/bounded_wait.h"

#include "support/undo.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <ratio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace support {
namespace {

std::atomic<std::chrono::seconds::rep> theWaitBound{waitLimit.count()};
std::atomic<std::chrono::seconds::rep> theTestBound{testLimit.count()};

#ifdef _WIN32

/// The children that this process started, which Windows lets outlive it. A process keeps the ID of its parent after
/// that has ended, and the ID may then be given to another, so a child is one that began after this process did.
void endChildProcesses()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    const auto began = [](HANDLE process) {
        FILETIME times[4]{};
        GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3]);
        return (std::uint64_t{times[0].dwHighDateTime} << 32) | times[0].dwLowDateTime;
    };
    const auto thisBegan = began(GetCurrentProcess());
    PROCESSENTRY32 entry{.dwSize = sizeof(PROCESSENTRY32)};
    for (BOOL found = Process32First(snapshot, &entry); found; found = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId()) {
            continue;
        }
        if (const HANDLE child =
                OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
            if (began(child) >= thisBegan) {
                TerminateProcess(child, EXIT_FAILURE);
            }
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

#else

/// The children that this process started, and theirs: a process that ends leaves its children to another parent.
void endChildProcesses()
{
    std::vector<std::pair<pid_t, pid_t>> parents; // of each process
    std::error_code unreadable;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", unreadable)) {
        const std::string id = entry.path().filename();
        if (!std::ranges::all_of(id, [](char digit) { return digit >= '0' && digit <= '9'; })) {
            continue;
        }
        std::ifstream status(entry.path() / "stat");
        std::string text;
        std::getline(status, text);
        // The process's name, in parentheses, may hold any character; its state and its parent's ID follow it.
        if (const std::size_t name = text.rfind(')'); name != std::string::npos) {
            std::istringstream fields(text.substr(name + 1));
            char state = 0;
            pid_t parent = 0;
            if (fields >> state >> parent) {
                parents.emplace_back(std::stoi(id), parent);
            }
        }
    }
    std::vector<pid_t> family{getpid()};
    for (std::size_t each = 0; each < family.size(); ++each) {
        for (const auto& [process, parent] : parents) {
            if (parent == family[each]) {
                family.push_back(process);
            }
        }
    }
    for (std::size_t each = 1; each < family.size(); ++each) {
        kill(family[each], SIGKILL);
    }
}

#endif

/// On standard error, since standard output may be a test's file meanwhile; and past the C library's lock of it, which
/// a hung thread may hold.
void say(std::string_view text)
{
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
#else
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
#endif
}

using Clock = std::chrono::steady_clock;

/// Writes why, and how long what hung had run, ends the child processes, which may hold the test runner's pipes and
/// keep it waiting, puts back what the test changed outside itself, and ends the program at once with a failure.
[[noreturn]] void endProgram(const std::string& why, Clock::duration ran)
{
    // In whole hundredths: on Windows the C library's first formatting of a floating-point number registers an atexit
    // handler, which waits for ever in a program that runs its atexit handlers.
    const auto hundredths = std::chrono::duration_cast<std::chrono::duration<long long, std::centi>>(ran).count();
    const std::string fraction = std::to_string(100 + hundredths % 100).substr(1);
    say("\n" + why + " A thread that hangs can't be abandoned, so the test program ends here, at " +
        std::to_string(hundredths / 100) + "." + fraction + " s.\n");
    endChildProcesses();
    if (!Undo::undoAllWhenHung()) {
        say("What the test changed outside itself stays so: a thread of it hung while it changed it.\n");
    }
#ifdef _WIN32
    // ExitProcess would run the DLLs' ends, which may need a lock that the hung thread holds.
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
#endif
    std::_Exit(EXIT_FAILURE);
}

/// What of the program runs under the bound.
enum class Stage : std::uint8_t {
    none,
    environmentsSetUp,
    suiteSetUp,
    test,
    suiteTearDown,
    environmentsTearDown,
    afterTheTests
};

/// A lock that makes no object of the system's, as a contended std::mutex makes an event on Windows: a test may count
/// on the value of a handle that it has closed being free. What it guards is held for a moment only.
class SpinLock {
public:
    void lock()
    {
        while (m_held.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    void unlock() { m_held.clear(std::memory_order_release); }

private:
    std::atomic_flag m_held;
};

/// What runs and since when, and the bounded waits, which a thread of its own looks at when the first of their bounds
/// is due, and ten times a second for those that begin meanwhile. That thread lives as long as the program, and is
/// never joined: a test's child process may end the program without returning from the test. Once it ends the program,
/// it keeps the lock, so that every thread that begins or ends a wait or a stage from then on waits for the end; and
/// nothing that the end runs may begin one.
class TestWatch {
public:
    TestWatch()
    {
#ifdef _WIN32
        std::thread([this] { watch(); }).detach();
#else
        // The signals are the test's, which may leave one unblocked on its own thread alone for it to arrive there.
        // The new thread starts with the mask of this one.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        std::thread([this] { watch(); }).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    }

    /// GoogleTest keeps its tests and suites until the program's end, which no stage names.
    void begin(Stage stage, const testing::TestSuite* suite = nullptr, const testing::TestInfo* test = nullptr)
    {
        const std::lock_guard hold(m_lock);
        m_stage = stage;
        m_suite = suite;
        m_test = test;
        m_began = Clock::now();
    }
    void end()
    {
        const std::lock_guard hold(m_lock);
        m_stage = Stage::none;
    }

    void renew()
    {
        const std::lock_guard hold(m_lock);
        m_began = Clock::now();
    }

    /// The name of what runs: one name for each stage, whether its own bound or a bounded wait in it ends the program.
    std::string running()
    {
        const std::lock_guard hold(m_lock);
        return nameOf(m_stage, m_suite, m_test);
    }

    /// Watches a wait that begins now, and says `hang` if it outlasts waitBound, until unwatch(hang).
    void watchWait(const std::string& hang)
    {
        const std::lock_guard hold(m_lock);
        m_waits.push_back({.began = Clock::now(), .hang = &hang});
    }

    void unwatch(const std::string& hang)
    {
        const std::lock_guard hold(m_lock);
        std::erase_if(m_waits, [&hang](const Wait& wait) { return wait.hang == &hang; });
    }

private:
    struct Wait {
        Clock::time_point began;
        const std::string* hang; ///< The waiting thread's, which it keeps until it is unwatched.
    };

    [[noreturn]] void watch()
    {
        for (;;) {
            m_lock.lock();
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + std::chrono::milliseconds(100);
            if (m_stage != Stage::none) {
                const Clock::time_point due = m_began + testBound();
                if (now >= due) {
                    endProgram(nameOf(m_stage, m_suite, m_test) + " did not end within " +
                                   std::to_string(testBound().count()) +
                                   " s of its start or of its last step: it hangs outside the bounded waits.",
                               now - m_began);
                }
                next = std::min(next, due);
            }
            for (const Wait& wait : m_waits) {
                const Clock::time_point due = wait.began + waitBound();
                if (now >= due) {
                    endProgram(*wait.hang, now - wait.began);
                }
                next = std::min(next, due);
            }
            m_lock.unlock();
            std::this_thread::sleep_until(next);
        }
    }

    static std::string nameOf(Stage stage, const testing::TestSuite* suite, const testing::TestInfo* test)
    {
        switch (stage) {
        case Stage::test:
            return std::string(test->test_suite_name()) + "." + test->name();
        case Stage::suiteSetUp:
            return std::string(suite->name()) + "'s set-up (SetUpTestSuite)";
        case Stage::suiteTearDown:
            return std::string(suite->name()) + "'s tear-down (TearDownTestSuite)";
        case Stage::environmentsSetUp:
            return "The global environments' set-up (testing::Environment::SetUp)";
        case Stage::environmentsTearDown:
            return "The global environments' tear-down (testing::Environment::TearDown)";
        case Stage::afterTheTests:
            return "What follows the tests (the report of their results, static destructors, atexit handlers)";
        case Stage::none:
            break;
        }
        return "Something between the tests";
    }

    SpinLock m_lock;
    Stage m_stage = Stage::none;
    const testing::TestSuite* m_suite = nullptr;
    const testing::TestInfo* m_test = nullptr;
    Clock::time_point m_began;
    std::vector<Wait> m_waits;
};

/// Never deleted: its thread never ends.
TestWatch& theWatch()
{
    static TestWatch& watch = *new TestWatch;
    return watch;
}

/// Bounds each stage that runs the tests' code: the global environments' set-up and tear-down, and each suite's, and
/// each test; and what follows, to the program's end. GoogleTest runs a suite's SetUpTestSuite after OnTestSuiteStart,
/// and its TearDownTestSuite after the last OnTestEnd; it deletes the listener at the program's end.
class TestBound : public testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpStart(const testing::UnitTest&) override { m_watch.begin(Stage::environmentsSetUp); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override { m_watch.end(); }
    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        m_suite = &suite;
        m_watch.begin(Stage::suiteSetUp, &suite);
    }
    void OnTestStart(const testing::TestInfo& test) override { m_watch.begin(Stage::test, m_suite, &test); }
    void OnTestEnd(const testing::TestInfo&) override { m_watch.begin(Stage::suiteTearDown, m_suite); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { m_watch.end(); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest&) override { m_watch.begin(Stage::environmentsTearDown); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest&) override { m_watch.begin(Stage::afterTheTests); }

    TestWatch& m_watch = theWatch();
    const testing::TestSuite* m_suite = nullptr;
};

} // namespace

std::chrono::seconds waitBound()
{
    return std::chrono::seconds(theWaitBound);
}

std::chrono::seconds testBound()
{
    return std::chrono::seconds(theTestBound);
}

void setBounds(std::chrono::seconds wait, std::chrono::seconds test)
{
    theWaitBound = wait.count();
    theTestBound = test.count();
}

Deadline::Deadline(const std::string& what)
    : m_hang(theWatch().running() + " gave up after " + std::to_string(waitBound().count()) + " s of waiting for " +
             what + ".")
{
    theWatch().watchWait(m_hang);
}

Deadline::~Deadline()
{
    theWatch().unwatch(m_hang);
}

void nextStep()
{
    theWatch().renew();
}

void boundEveryTest()
{
    testing::UnitTest::GetInstance()->listeners().Append(new TestBound);
}

} // namespace support

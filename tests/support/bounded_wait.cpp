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
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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

/// Writes why, ends the child processes, which may hold the test runner's pipes and keep it waiting, puts back what
/// the test changed outside itself, and ends the program at once with a failure.
[[noreturn]] void endProgram(const std::string& why)
{
    static std::atomic_flag ending;
    if (ending.test_and_set()) {
        // Another bound ends the program already.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    // Not on standard output, which may be a file meanwhile and whose lock a hung thread may hold.
    std::fprintf(stderr, "\n%s A thread that hangs can't be abandoned, so the test program ends here.\n", why.c_str());
    std::fflush(stderr);
    endChildProcesses();
    if (!Undo::undoAllWhenHung()) {
        std::fputs("What the test changed outside itself stays so: a thread of it hung while it changed it.\n", stderr);
    }
    std::fflush(stderr);
#ifdef _WIN32
    // ExitProcess would run the DLLs' ends, which may need a lock that the hung thread holds.
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
#endif
    std::_Exit(EXIT_FAILURE);
}

/// What of the program runs under the bound.
enum class Stage : std::uint8_t { none, environmentsSetUp, suiteSetUp, test, suiteTearDown, environmentsTearDown };

using Clock = std::chrono::steady_clock;

/// More than a test waits for at once.
constexpr std::size_t mostWaits = 64;

/// A bounded wait as the watch sees it. The waiting thread fills it in and arms it, and frees it when the wait is over,
/// unless the watch has taken it meanwhile because its time was up.
struct WatchedWait {
    enum Phase : std::uint32_t { free, filling, armed, taken, phases };

    /// The phase, and above it how often the slot has been filled. Each change of the slot changes it, so that a watch
    /// that saw one wait's end never takes the wait that follows in the slot for that one.
    std::atomic<std::uint32_t> state{free};
    std::atomic<Clock::rep> end{0};
    /// Set while it is filled; read only by the watch that has taken it.
    const std::string* hang = nullptr;

    static Phase phaseOf(std::uint32_t state) { return static_cast<Phase>(state % phases); }
    static std::uint32_t next(std::uint32_t state, Phase phase) { return state - state % phases + phases + phase; }
    static std::uint32_t same(std::uint32_t state, Phase phase) { return state - state % phases + phase; }
};

/// What runs and when its time is up, and the bounded waits, which a thread of its own checks ten times a second. That
/// thread lives as long as the program, and is never joined: a test's child process may end the program without
/// returning from the test. It shares nothing with the test but atomics, and the texts of the waits that it ends the
/// program for, since whatever else it used could make a handle of Windows' meanwhile, and a test may count on the
/// value of a handle that it has closed being free.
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

    /// GoogleTest keeps its tests and suites for as long as the program runs. The end comes first, and the stage last,
    /// and the watch reads them the other way round: so it never pairs a new stage, or a new test or suite, with the
    /// time of an earlier one.
    void begin(Stage stage, const testing::TestSuite* suite = nullptr, const testing::TestInfo* test = nullptr)
    {
        renew();
        m_suite = suite;
        m_test = test;
        m_stage = stage;
    }
    void end()
    {
        m_stage = Stage::none;
    }

    void renew()
    {
        m_end = (Clock::now() + testBound()).time_since_epoch().count();
    }

    /// The name of what runs: one name for each stage, whether its own bound or a bounded wait in it ends the program.
    std::string running() const
    {
        const Stage stage = m_stage;
        return nameOf(stage, m_suite, m_test);
    }

    /// Watches a wait that ends at `end`, and says `hang` if it does not. Returns what to pass to unwatch, or nothing
    /// if the slots are taken.
    std::optional<std::size_t> watchWait(const std::string& hang, Clock::time_point end)
    {
        for (std::size_t each = 0; each < m_waits.size(); ++each) {
            WatchedWait& wait = m_waits[each];
            std::uint32_t state = wait.state;
            if (WatchedWait::phaseOf(state) == WatchedWait::free &&
                wait.state.compare_exchange_strong(state, WatchedWait::next(state, WatchedWait::filling))) {
                wait.end = end.time_since_epoch().count();
                wait.hang = &hang;
                wait.state = WatchedWait::same(wait.state, WatchedWait::armed);
                return each;
            }
        }
        return std::nullopt;
    }

    void unwatch(std::size_t slot)
    {
        WatchedWait& wait = m_waits[slot];
        std::uint32_t state = wait.state;
        if (WatchedWait::phaseOf(state) != WatchedWait::armed ||
            !wait.state.compare_exchange_strong(state, WatchedWait::next(state, WatchedWait::free))) {
            // The watch has taken it, and ends the program; the text that it reads is this thread's.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        }
    }

private:
    [[noreturn]] void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const Stage stage = m_stage;
            const testing::TestSuite* suite = m_suite;
            const testing::TestInfo* test = m_test;
            const Clock::rep now = Clock::now().time_since_epoch().count();
            if (stage != Stage::none && now > m_end) {
                endProgram(nameOf(stage, suite, test) + " did not end within " + std::to_string(testBound().count()) +
                           " s of its start or of its last step: it hangs outside the bounded waits.");
            }
            for (WatchedWait& wait : m_waits) {
                std::uint32_t state = wait.state;
                if (WatchedWait::phaseOf(state) == WatchedWait::armed && now > wait.end &&
                    wait.state.compare_exchange_strong(state, WatchedWait::same(state, WatchedWait::taken))) {
                    endProgram(*wait.hang);
                }
            }
        }
    }

    /// Stage and test or suite may be read while they change, from a thread that a test started.
    static std::string nameOf(Stage stage, const testing::TestSuite* suite, const testing::TestInfo* test)
    {
        if (stage == Stage::test && test != nullptr) {
            return std::string(test->test_suite_name()) + "." + test->name();
        }
        if (stage == Stage::suiteSetUp && suite != nullptr) {
            return std::string(suite->name()) + "'s set-up (SetUpTestSuite)";
        }
        if (stage == Stage::suiteTearDown && suite != nullptr) {
            return std::string(suite->name()) + "'s tear-down (TearDownTestSuite)";
        }
        if (stage == Stage::environmentsSetUp) {
            return "The global environments' set-up (testing::Environment::SetUp)";
        }
        if (stage == Stage::environmentsTearDown) {
            return "The global environments' tear-down (testing::Environment::TearDown)";
        }
        return "Something between the tests";
    }

    std::atomic<Clock::rep> m_end{0};
    std::atomic<const testing::TestSuite*> m_suite{nullptr};
    std::atomic<const testing::TestInfo*> m_test{nullptr};
    std::atomic<Stage> m_stage{Stage::none};
    std::array<WatchedWait, mostWaits> m_waits{};
};

/// Never deleted: its thread never ends.
TestWatch& theWatch()
{
    static TestWatch& watch = *new TestWatch;
    return watch;
}

/// Bounds each stage that runs the tests' code: the global environments' set-up and tear-down, and each suite's, and
/// each test. GoogleTest runs a suite's SetUpTestSuite after OnTestSuiteStart, and its TearDownTestSuite after the last
/// OnTestEnd; it deletes the listener at the program's end.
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
    void OnEnvironmentsTearDownEnd(const testing::UnitTest&) override { m_watch.end(); }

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
    const std::optional<std::size_t> watched = theWatch().watchWait(m_hang, Clock::now() + waitBound());
    if (!watched) {
        std::string why = theWatch().running();
        why.append(" waited for ").append(what).append(" while ").append(std::to_string(mostWaits));
        why.append(" other bounded waits ran.");
        endProgram(why);
    }
    m_watched = *watched;
}

Deadline::~Deadline()
{
    theWatch().unwatch(m_watched);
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

// Waits for other threads and processes, each with a bound, so that a hang fails the test in seconds and says where;
// and a bound for each test as a whole, which catches a hang anywhere else.
//
// A thread that hangs can't be abandoned, and a future of std::async waits for its task in its destructor, so a wait
// that outlasts its bound ends the test program. Before that, the program ends its child processes and puts back what
// the test changed outside itself (undo.h).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <future>
#include <string>
#include <type_traits>
#include <utility>

namespace support {

/// Six times the longest wait where all is well: that for a client of the soak test under Wine, 5 s while the other
/// tests run. Under the thread sanitizer it is below a second.
inline constexpr std::chrono::seconds waitLimit{30};

/// How long a test may take as a whole, from its fixture's construction to its destruction, or from the last step that
/// it began (nextStep), past which the program ends and names it; as long may a suite's set-up and its tear-down take,
/// those of the global environments, and what follows the tests to the program's end. Well above waitLimit, so that a
/// bounded wait that begins in the test's first 20 s ends the program first and says what it waited for; and within a
/// minute, while the slowest test that takes no steps takes 15 s under the thread sanitizer, and 20 s under Wine, with
/// the other tests running.
inline constexpr std::chrono::seconds testLimit{50};

/// The bounds in force: waitLimit and testLimit, unless the program has shortened them with setBounds.
std::chrono::seconds waitBound();
std::chrono::seconds testBound();

/// For a program that tries the bounds themselves, which must not sit out their full length; before its first test.
void setBounds(std::chrono::seconds wait, std::chrono::seconds test);

/// From now on, a test that outlasts testBound ends the program; so does a suite's set-up or tear-down
/// (SetUpTestSuite, TearDownTestSuite), that of the global environments (testing::Environment), or what follows the
/// tests: the report of their results, and the program's end with its static destructors and atexit handlers.
void boundEveryTest();

/// For a test that runs long in steps of its own, as the heaviest do under Wine, where every test program of a run
/// calls the system through one server process and a test can take minutes: the bound starts afresh with each step.
void nextStep();

/// For as long as it lives, the thread that made it waits for `what`. If that takes more than waitBound, the program
/// ends and says what waited for what. One thread watches every such wait, and the bound of each test.
class Deadline {
public:
    explicit Deadline(const std::string& what);
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline();

private:
    std::string m_hang; ///< What the end of the program says.
};

/// What `wait` returns, which it must do within waitBound.
template <class Wait>
decltype(auto) bounded(const std::string& what, Wait&& wait)
{
    const Deadline deadline(what);
    return std::forward<Wait>(wait)();
}

/// Work on a thread of its own, as std::async(std::launch::async, ...) does it, whose end is awaited within waitBound:
/// by get, or else by the destructor, which fails the test if the work threw, since nothing else will see it.
template <class Result>
class Task {
public:
    template <class Work>
    Task(std::string what, Work&& work)
        : m_what(std::move(what)),
          m_future(std::async(std::launch::async, std::forward<Work>(work)))
    {
    }
    Task(Task&&) noexcept = default;
    /// It would wait for the task that it replaces without a bound.
    Task& operator=(Task&&) = delete;
    ~Task()
    {
        if (!m_future.valid()) {
            return;
        }
        awaitEnd();
        try {
            m_future.get();
        } catch (const std::exception& error) {
            ADD_FAILURE() << m_what << " threw: " << error.what();
        } catch (...) {
            ADD_FAILURE() << m_what << " threw what is no std::exception";
        }
    }

    /// Its result, or what it threw.
    Result get()
    {
        awaitEnd();
        return m_future.get();
    }

    /// Whether it ends within that time, which is less than waitBound.
    [[nodiscard]] bool endsWithin(std::chrono::milliseconds time) const
    {
        return m_future.wait_for(time) == std::future_status::ready;
    }

private:
    void awaitEnd() const
    {
        const Deadline deadline(m_what);
        m_future.wait();
    }

    std::string m_what;
    std::future<Result> m_future;
};

template <class Work>
Task(std::string, Work&&) -> Task<std::invoke_result_t<std::decay_t<Work>>>;

} // namespace support

// What a test changes outside itself, such as standard output or a folder in the temporary one, put back even when a
// bound ends the program (bounded_wait.h). Without a test framework, so that any program may use it.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace support {

/// Puts back one change, once: when the object ends, by `undo`, or by `whenHung` should a bound end the program before
/// then. `whenHung` runs on the thread that ends the program, while the test's may be stuck anywhere, so it must take
/// no lock that the test may hold. Neither may wait for another thread without a bound: the program ends only once they
/// have run.
class Undo {
public:
    Undo(std::function<void()> undo, std::function<void()> whenHung)
        : m_undo(std::move(undo)),
          m_whenHung(std::move(whenHung))
    {
        const std::lock_guard lock(s_lock);
        s_pending.push_back(this);
    }
    explicit Undo(const std::function<void()>& undo) : Undo(undo, undo) {}
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo()
    {
        // Under the lock, so that a bound that ends the program meanwhile does not put it back a second time. Once
        // that has begun, the lock is never free again, and this thread waits here for the end.
        const std::lock_guard lock(s_lock);
        std::erase(s_pending, this);
        m_undo();
    }

    /// What the program does before a bound ends it: puts back what is pending, the latest first, unless a test's
    /// thread has stuck while it held the lock. Returns whether it could; the lock stays taken either way.
    static bool undoAllWhenHung()
    {
        // Not try_lock_for, whose wait the thread sanitizer does not see.
        for (int attempt = 0; !s_lock.try_lock(); ++attempt) {
            if (attempt == 100) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ranges::for_each(s_pending.rbegin(), s_pending.rend(), [](const Undo* change) {
            try {
                change->m_whenHung();
            } catch (...) {
                // The others are still put back.
            }
        });
        return true;
    }

private:
    std::function<void()> m_undo;
    std::function<void()> m_whenHung;

    static inline std::mutex s_lock;
    static inline std::vector<Undo*> s_pending;
};

} // namespace support

#pragma once

#include "support/bounded_wait.h"

#include <chrono>
#include <thread>

namespace support {

/// Waits for what another thread or process is about to bring about. False if it has not within the patience, which is
/// no longer than that of a bounded wait, so that the test's own bound does not end the program first.
template <class Condition>
[[nodiscard]] bool eventually(Condition holds, std::chrono::milliseconds patience = waitLimit)
{
    using namespace std::chrono;
    for (const auto limit = steady_clock::now() + patience; !holds();) {
        if (steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

} // namespace support

#pragma once

#include <chrono>
#include <thread>

namespace support {

/// Waits for what another thread or process is about to bring about. False if it has not after a minute.
template <class Condition>
[[nodiscard]] bool eventually(Condition holds)
{
    using namespace std::chrono;
    for (const auto limit = steady_clock::now() + minutes(1); !holds();) {
        if (steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

} // namespace support

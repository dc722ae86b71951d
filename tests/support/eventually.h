#pragma once

#include <chrono>
#include <thread>

namespace support {

/// Waits for what another thread or process is about to bring about. False if it has not within the patience.
template <class Condition>
[[nodiscard]] bool eventually(Condition holds, std::chrono::milliseconds patience = std::chrono::minutes(1))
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

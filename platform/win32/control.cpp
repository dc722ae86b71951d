// What a test sets up: the failures, the computer, the version of Windows and the fake clock.
#include "steering.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>

namespace win32 {
namespace {

// Aligned as a whole, or clang would need libatomic for it.
struct alignas(8) Failure {
    int after;
    int times;
};

struct FakeClock {
    std::int64_t now;
    std::int64_t horizon;     // pauses up to here end at once
    std::int64_t pausedUntil; // the deadline of the pause that is being sat out, or 0
};

struct Setup {
    std::optional<Computer> computer;
    std::optional<WindowsVersion> version;
    std::optional<FakeClock> clock;
};
// The polling thread may still be running while a process that never stopped the provider exits.
static_assert(std::is_trivially_destructible_v<Setup>);

std::mutex g_lock;
Setup g_setup;

// Apart from the rest and read without ordering: a lock taken in every call would order all the provider's threads,
// and so hide its races from the thread sanitizer.
std::array<std::atomic<Failure>, static_cast<std::size_t>(Call::count)> g_failures;

template <class Value>
Value readSetup(Value Setup::*member)
{
    const std::lock_guard lock(g_lock);
    return g_setup.*member;
}

} // namespace

void reset()
{
    for (auto& failure : g_failures) {
        failure = Failure{};
    }
    const std::lock_guard lock(g_lock);
    g_setup = {};
}

void failCall(Call call, int times, int after)
{
    g_failures.at(static_cast<std::size_t>(call)) = Failure{after, times};
}

bool isToFail(Call call)
{
    auto& slot = g_failures.at(static_cast<std::size_t>(call));
    Failure failure = slot.load(std::memory_order_relaxed);
    while (failure.times > 0) {
        const bool due = failure.after == 0;
        const Failure rest = due ? Failure{0, failure.times - 1} : Failure{failure.after - 1, failure.times};
        if (slot.compare_exchange_weak(failure, rest, std::memory_order_relaxed)) {
            return due && failWith(ERROR_GEN_FAILURE, true);
        }
    }
    return false;
}

void setComputer(std::string_view name, const std::vector<std::uint8_t>& address)
{
    Computer computer{};
    name.copy(computer.name.data(), computer.name.size() - 1);
    computer.addressLength = std::min(address.size(), computer.address.size());
    std::copy_n(address.begin(), computer.addressLength, computer.address.begin());

    const std::lock_guard lock(g_lock);
    g_setup.computer = computer;
}

std::optional<Computer> fakeComputer()
{
    return readSetup(&Setup::computer);
}

void setWindowsVersion(std::uint32_t platformId, std::uint32_t majorVersion, bool wow64)
{
    const std::lock_guard lock(g_lock);
    g_setup.version = {platformId, majorVersion, wow64};
}

std::optional<WindowsVersion> fakeWindowsVersion()
{
    return readSetup(&Setup::version);
}

void useFakeClock()
{
    const std::lock_guard lock(g_lock);
    g_setup.clock = FakeClock{};
}

std::optional<std::int64_t> fakeTime()
{
    const auto clock = readSetup(&Setup::clock);
    return clock ? std::optional(clock->now) : std::nullopt;
}

void skipPauses(std::chrono::milliseconds allowance)
{
    const std::lock_guard lock(g_lock);
    g_setup.clock.value().horizon += allowance.count();
}

bool isPauseOver(std::int64_t deadline)
{
    const std::lock_guard lock(g_lock);
    if (!g_setup.clock) {
        return true;
    }
    FakeClock& clock = *g_setup.clock;
    if (deadline > clock.horizon) {
        clock.pausedUntil = deadline;
        return false;
    }
    clock.now = std::max(clock.now, deadline);
    return true;
}

void abandonPause()
{
    const std::lock_guard lock(g_lock);
    if (g_setup.clock) {
        g_setup.clock->pausedUntil = 0;
    }
}

bool awaitPause()
{
    using namespace std::chrono;
    for (const auto limit = steady_clock::now() + minutes(1); steady_clock::now() < limit;) {
        const FakeClock clock = readSetup(&Setup::clock).value();
        if (clock.pausedUntil > clock.horizon) {
            return true;
        }
        std::this_thread::sleep_for(microseconds(100));
    }
    return false;
}

} // namespace win32

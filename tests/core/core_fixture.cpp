/*
 * Starts and stops the inventory core around each test, and turns what it does into text that
 * tests can compare. The constructor empties the simulated fabric, starts the core and registers
 * `record`, which collects notifications in a global list. `scan` swaps in a new fabric and runs a
 * discovery through `logOf`, which cuts out the log of a single action. The destructor shuts down
 * in reverse order and then checks for anything left open.
 */
#include "core_fixture.h"

#include "core/core_log.h"
#include "core/discovery.h"
#include "core/notification.h"
#include "core/oss.h"
#include "core/startup.h"
#include "support/nothing_open.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

namespace {

Texts g_notifications;
// Empty when no test is watching; the constructor resets it, so no watcher outlives its test.
std::function<void(const std::string&)> g_watch;

void record(const CoreNotification& notification)
{
    std::string text = std::to_string(notification.instance) + ": ";
    switch (notification.kind) {
    case CoreNotification::Kind::stateChanged:
        text += FormatText("state %04x", notification.status);
        break;
    case CoreNotification::Kind::rebuilt:
        text += "rebuilt";
        break;
    case CoreNotification::Kind::pathMoved:
        text += FormatText("path %s", notification.data);
        break;
    }
    // Stored before the watcher runs, so a watcher that takes the notifications gets this one too.
    g_notifications.push_back(text);
    if (g_watch) {
        g_watch(text);
    }
}

} // namespace

fabric::Target makeTarget(std::uint32_t n)
{
    const std::uint64_t node = 0x5000AABB00000000 + (n << 4);
    return {.nodeWWN = node, .portWWN = node + 1, .portId = 0x010000 + (n << 8), .luns = {fabric::Lun{}}};
}

fabric::Port makePort(std::uint32_t n, std::vector<fabric::Target> targets)
{
    return {.nodeWWN = 0x200000AABBCCDD00U + n,
            .portWWN = 0x210000AABBCCDD00U + n,
            .portId = 0x020000 + (n << 8),
            .targets = std::move(targets)};
}

std::string linesWith(const std::string& text, std::string_view word)
{
    std::string found;
    for (const std::string& line : support::linesOf(text)) {
        if (line.find(word) != std::string::npos) {
            found += line + '\n';
        }
    }
    return found;
}

std::string repeated(const std::string& text, int times)
{
    std::string whole;
    while (times-- > 0) {
        whole += text;
    }
    return whole;
}

CoreTest::CoreTest(std::string_view settings)
{
    // Done before the core starts, so that it does not meet the adapters of an earlier test.
    fabric::set({});
    support::writeFile("agent.properties", settings);
    InitializeCoreMessagesFile();
    support::standardOutputOf([] { EXPECT_EQ(OSSInitialize(), OSSStartFailure::none); });
    CoreInitialize();
    // Cleared after the start, and the listener is set last, so a test sees only what it causes
    // itself.
    g_notifications.clear();
    g_watch = {};
    CoreSetListener(record);
}

CoreTest::~CoreTest()
{
    CoreTerminate();
    OSSTerminate();
    // The sandbox is a member, so it still exists during this check and goes after it.
    support::expectNothingOpen();
}

std::string CoreTest::scan(fabric::Fabric fabric)
{
    // The old inventory is closed against the fabric that it was opened on, and before the record
    // of calls begins.
    CoreFreeDB();
    fabric::set(std::move(fabric));
    fabric::recordCalls();
    return logOf([] {
        ScanPosition position = 0;
        CoreScanDevices(position);
    });
}

std::string CoreTest::logOf(const std::function<void()>& action)
{
    // Throws away what was logged before the action.
    support::takeLog(support::coreLog);
    win32::skipPauses(std::chrono::hours(1));
    const DWORD start = GetTickCount();
    action();
    // Skipped pauses move the tick count on, in milliseconds; the division drops a part of a
    // second, so 2500 gives 2.
    m_pausedSeconds = (GetTickCount() - start) / 1000;
    return support::takeLog(support::coreLog);
}

CoreDevice& CoreTest::device(std::size_t index)
{
    auto& devices = CoreGetDB().devices;
    if (index >= devices.size()) {
        throw std::out_of_range("the inventory has no adapter " + std::to_string(index));
    }
    return *std::next(devices.begin(), static_cast<std::ptrdiff_t>(index));
}

void CoreTest::watchNotifications(std::function<void(const std::string&)> watch)
{
    g_watch = std::move(watch);
}

Texts CoreTest::takeNotifications()
{
    return std::exchange(g_notifications, {});
}

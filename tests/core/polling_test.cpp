#include "core/polling.h"

#include "core/adapter_models.h"
#include "core/events.h"
#include "core/notification.h"
#include "core/oss.h"
#include "core_fixture.h"
#include "support/bounded_wait.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr std::uint8_t online = 1;
constexpr std::uint8_t suspended = 2;
constexpr std::uint8_t offline = 3;
constexpr std::uint32_t loopInitialised = 1;
constexpr std::uint32_t linkUp = 2;
constexpr std::uint32_t linkDown = 3;
constexpr std::uint32_t fabricChange = 5;
constexpr std::uint32_t deviceUpdate = 6;
constexpr std::uint32_t lipReset = 4;

/// What happens to the first port ahead of a poll, and what that poll must notify.
struct Step {
    std::uint8_t state;
    std::vector<std::uint32_t> events;
    Texts notifications;
    bool request = false;
};

void setPort(std::uint8_t state, const std::vector<std::uint32_t>& events = {})
{
    fabric::change([&](fabric::Fabric& fabric) {
        fabric.ports[0].state = state;
        fabric.ports[0].events = events;
    });
}

class Polling : public CoreTest {
protected:
    Polling() : CoreTest("node.agent.polling.interval=7\n") { fabric::set({.ports = {makePort(1, {makeTarget(1)})}}); }
    ~Polling() override { stop(); }

    /// Runs the polling loop, which calls `firstScanDone` at the end of its first scan. Returns after the first poll.
    void start(void (*firstScanDone)() = [] {})
    {
        support::takeLog(support::coreLog);
        m_firstScanDone = firstScanDone;
        m_thread = CreateThread(nullptr, 0, pollingLoop, &m_firstScanDone, 0, nullptr);
        support::advance(0s);
    }

    void stop()
    {
        if (m_thread != nullptr) {
            OSSStop();
            support::bounded("the polling loop's end", [this] { WaitForSingleObject(m_thread, INFINITE); });
            CloseHandle(std::exchange(m_thread, nullptr));
        }
    }

    static Texts poll()
    {
        support::advance(8s);
        return takeNotifications();
    }

    static void request()
    {
        const CoreLock lock;
        EXPECT_TRUE(CoreRefreshPort(device()));
    }

    static void expectSteps(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            setPort(step.state, step.events);
            if (step.request) {
                request();
            }
            EXPECT_EQ(poll(), step.notifications) << "step " << &step - steps.data();
        }
    }

    static std::size_t targetCount()
    {
        const CoreLock lock;
        return device().targets.size();
    }

private:
    static DWORD WINAPI pollingLoop(LPVOID firstScanDone)
    {
        CorePollingLoop(*static_cast<void (**)()>(firstScanDone));
        return 0;
    }

    void (*m_firstScanDone)() = nullptr;
    HANDLE m_thread = nullptr;
};

TEST_F(Polling, PollsAfterTheIntervalAndFlashesBeaconsFromSixSecondsAfterAPoll)
{
    support::writeFile("agent.properties", "node.agent.target.beacon.0.5000aabb00000011=1\n");
    fabric::change([](fabric::Fabric& fabric) { fabric.ports[0].targets[0].luns[0].count = 5; });
    start([] { fabric::recordCalls(); });

    Texts ticks;
    for (int second = 0; second <= 16; ++second) {
        std::string tick;
        for (const fabric::Call& call : fabric::calls()) {
            tick += call.name == "KVSendScsiInquiryCmdFC" && call.lun == 4 ? "*" : "";
            tick += call.name == "KVGetAen" ? "poll" : "";
        }
        ticks.push_back(tick);
        fabric::recordCalls();
        support::advance(1s);
    }
    EXPECT_EQ(ticks, (Texts{"***poll", "", "", "", "", "", "***", "***", "***poll", "", "", "", "", "", "***", "***",
                            "***poll"}));
}

TEST_F(Polling, ABeaconFollowsTheSettingsFileAndStaysAsItIsWithoutOne)
{
    start();
    const auto inquiriesUntilNextPoll = [] {
        support::takeLog(support::coreLog);
        fabric::recordCalls();
        poll();
        return fabric::calls("KVSendScsiInquiryCmdFC").size();
    };
    support::writeFile("agent.properties", "node.agent.target.beacon.0.5000aabb00000011=2\n");
    EXPECT_EQ(inquiriesUntilNextPoll(), 0U);
    support::writeFile("agent.properties", "node.agent.target.beacon.0.5000aabb00000011=1\n");
    EXPECT_EQ(inquiriesUntilNextPoll(), 9U);

    std::filesystem::remove("agent.properties");
    fabric::addScript({.call = "KVSendScsiInquiryCmdFC", .status = busy});
    EXPECT_EQ(inquiriesUntilNextPoll(), 3U);
    EXPECT_EQ(support::takeLog(support::coreLog),
              repeated("Warning: PrefOpenPreferenceFile: Failed to open preference file (agent.properties).\n"
                       "Error: CoreHandleTargetBeacon: Unable to read persist target beacon\n"
                       "Error: CoreHandleTargetBeacon: Error retrieving SCSI inquiry data\n",
                       3));
}

TEST_F(Polling, GoesOnWithoutAdapters)
{
    fabric::set({});
    start();
    EXPECT_THAT(poll(), IsEmpty());
    stop();
    EXPECT_EQ(support::takeLog(support::coreLog), "Debug: CorePollingLoop() starting...\n"
                                                  "Debug: Inside OSSPreCorePollingLoop\n\n"
                                                  "Error: **NO** compatible HBAs found during scan - Terminating...\n"
                                                  "Debug: About to release semaphore...\n"
                                                  "Debug: CorePollingLoop() ending...\n");
}

TEST_F(Polling, TheFirstPollNotifiesAndLeavesTheRebuildThatEventsAskForToTheSecond)
{
    setPort(offline, {fabricChange});
    start();
    EXPECT_THAT(takeNotifications(), ElementsAre("0: state 8010", "0: state 0011"));
    expectSteps({{offline, {}, {"0: state 1011", "0: rebuilt"}},
                 {offline, {}, {"0: state 1001"}},
                 {offline, {linkDown}, {"0: state 1001", "0: state 1001", "0: rebuilt"}}});
}

/// What the first adapter reports once it has been scanned, while the next one is, and what the first three polls
/// notify.
struct ChangeDuringTheFirstScan {
    const char* name;
    std::vector<std::uint32_t> events;
    std::uint8_t state;
    std::vector<Texts> polls;
    std::size_t targets;
};

class FirstScan : public Polling, public testing::WithParamInterface<ChangeDuringTheFirstScan> {};

TEST_P(FirstScan, AChangeReportedDuringItIsScannedAtTheSecondPoll)
{
    const ChangeDuringTheFirstScan& change = GetParam();
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2)); });
    fabric::observeCalls([&change](const fabric::Call& call) {
        if (call.name == "KVOpenDevice" && call.port == 1U) {
            fabric::change([&change](fabric::Fabric& fabric) {
                fabric.ports[0].targets.push_back(makeTarget(2));
                fabric.ports[0].state = change.state;
                fabric.ports[0].events = change.events;
            });
        }
    });
    start([] { fabric::observeCalls({}); });
    const std::vector<Texts> polls{takeNotifications(), poll(), poll()};
    EXPECT_EQ(polls, change.polls);
    EXPECT_EQ(targetCount(), change.targets);
}

INSTANTIATE_TEST_SUITE_P(
    , FirstScan,
    testing::Values(
        ChangeDuringTheFirstScan{"FabricChange", {fabricChange}, online, {{"0: state 8010"}, {"0: rebuilt"}, {}}, 2},
        ChangeDuringTheFirstScan{"DeviceUpdate", {deviceUpdate}, online, {{"0: state 8010"}, {"0: rebuilt"}, {}}, 2},
        ChangeDuringTheFirstScan{
            "LinkDown",
            {linkDown},
            offline,
            {{"0: state 1001", "0: state 1001"}, {"0: state 1001", "0: rebuilt"}, {"0: state 1001"}},
            0},
        // As an adapter without events sees it.
        ChangeDuringTheFirstScan{
            "PortOffline", {}, offline, {{"0: state 0001"}, {"0: state 1001", "0: rebuilt"}, {"0: state 1001"}}, 0},
        ChangeDuringTheFirstScan{"LoopInitialised", {loopInitialised}, online, {{"0: state 8004"}, {}, {}}, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Polling, APortThatTheFirstScanFoundOfflineCostsNoRebuild)
{
    setPort(offline);
    start();
    EXPECT_THAT(takeNotifications(), ElementsAre("0: state 0001"));
    expectSteps({{offline, {}, {"0: state 1001"}}, {offline, {}, {"0: state 1001"}}});
}

TEST_F(Polling, APortThatReturnsBeforeTheFirstPollIsScannedAtTheSecond)
{
    setPort(offline);
    start([] { setPort(online, {linkUp}); });
    EXPECT_THAT(takeNotifications(), ElementsAre("0: state 8008"));
    expectSteps({{online, {}, {"0: rebuilt"}}, {online}});
    EXPECT_EQ(targetCount(), 1U);
}

TEST_F(Polling, EachChangeOfAPortRebuildsOnceWhoeverSeesItFirst)
{
    const std::pair<const char*, Step> departures[] = {
        {"the port check", {offline, {}, {"0: state 0001", "0: rebuilt"}}},
        {"the event", {offline, {linkDown}, {"0: state 1001", "0: state 1001", "0: rebuilt"}}},
        {"a request", {offline, {}, {"0: state 1001", "0: rebuilt"}, true}},
    };
    const std::pair<const char*, std::vector<Step>> returns[] = {
        {"the port check", {{online, {}, {"0: state 0000", "0: rebuilt"}}}},
        {"the port check, then the event",
         {{online, {}, {"0: state 0000", "0: rebuilt"}}, {online, {linkUp}, {"0: state 8008"}}}},
        {"the event", {{online, {linkUp}, {"0: state 8008", "0: rebuilt"}}}},
        {"the event, ahead of the log-in", {{suspended, {linkUp}, {"0: state 8008"}}, {online, {}, {"0: rebuilt"}}}},
        {"nobody, across another rebuild",
         {{suspended, {fabricChange}, {"0: state 8010", "0: rebuilt"}}, {online, {}, {"0: rebuilt"}}}},
        {"a request", {{online, {}, {"0: state 0000", "0: rebuilt"}, true}}},
        {"a request, then the event", {{online, {linkUp}, {"0: state 8008", "0: rebuilt"}, true}}},
    };
    start();
    for (const auto& [sawItGo, departure] : departures) {
        for (const auto& [sawItReturn, steps] : returns) {
            SCOPED_TRACE(std::string("down: ") + sawItGo + "; up: " + sawItReturn);
            expectSteps({departure, {offline, {}, {"0: state 1001"}}, {offline, {}, {"0: state 1001"}, true}});
            EXPECT_EQ(targetCount(), 0U);
            expectSteps(steps);
            expectSteps({{online}, {online, {}, {}, true}});
            EXPECT_EQ(targetCount(), 1U);
        }
    }
}

/// Makes one of the two reads of the first port in each scan fail: 1 the first, 2 the second. `alsoObserve` sees
/// every call before that.
void failEveryScansRead(int read, const std::function<void(const fabric::Call&)>& alsoObserve = {})
{
    fabric::observeCalls([read, alsoObserve, readsOfTheScan = -1](const fabric::Call& call) mutable {
        if (alsoObserve) {
            alsoObserve(call);
        }
        if (call.name == "KVOpenDevice" && call.port == 0U) {
            readsOfTheScan = 0;
        } else if (call.name == "KVEnableAen") {
            readsOfTheScan = -1;
        } else if (call.name == "KVGetHbaDevicePortProperty" && readsOfTheScan >= 0 && ++readsOfTheScan == read) {
            fabric::addScript({.call = "KVGetHbaDevicePortProperty", .port = 0U, .times = 1, .status = busy});
        }
    });
}

/// 1: the first of the scan's two reads of the port fails, 2: the second.
class UnreadAtEveryScan : public Polling, public testing::WithParamInterface<int> {
protected:
    ~UnreadAtEveryScan() override { fabric::observeCalls({}); }
};

TEST_P(UnreadAtEveryScan, IsScannedAgainAFewTimesAfterEachChange)
{
    failEveryScansRead(GetParam());
    start();
    EXPECT_THAT(takeNotifications(), IsEmpty());
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}));

    // A port that shows no targets for a while and comes back as it was tells nothing new.
    setPort(suspended);
    EXPECT_THAT(poll(), IsEmpty());
    setPort(online);
    EXPECT_THAT(poll(), IsEmpty());

    // At the poll after the last retry.
    setPort(offline);
    const Texts down{"0: state 1001"};
    const Texts downRebuilt{"0: state 1001", "0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: state 0001", "0: rebuilt"}, downRebuilt, downRebuilt, downRebuilt, down, down}));
    EXPECT_EQ(targetCount(), 0U);

    // An event is news too, though it asks for no rebuild of its own.
    setPort(offline, {loopInitialised});
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: state 8004", "0: state 0005", "0: rebuilt"}, downRebuilt, downRebuilt, down}));

    // Events that change nothing are none.
    setPort(online);
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: state 0000", "0: rebuilt"}, rebuilt, rebuilt, rebuilt}));
    for (int times = 0; times < 5; ++times) {
        setPort(online, {lipReset, 99});
        EXPECT_THAT(poll(), IsEmpty()) << "poll " << times;
    }
    EXPECT_EQ(targetCount(), 1U);
}

TEST_P(UnreadAtEveryScan, IsScannedAgainWhenARetryFindsOtherTargets)
{
    bool flap = false;
    failEveryScansRead(GetParam(), [&flap](const fabric::Call& call) {
        if (flap && (call.name == "KVGetNVRam" || call.name == "KVEnableAen")) {
            setPort(call.name == "KVGetNVRam" ? offline : online);
        }
    });
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt}));

    // The last retry reads the targets while the port is offline, and the port is back before the check.
    flap = true;
    EXPECT_EQ(poll(), rebuilt);
    flap = false;
    EXPECT_EQ(targetCount(), 0U);
    EXPECT_EQ((std::vector{poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt}));
    EXPECT_EQ(targetCount(), 1U);
}

TEST_P(UnreadAtEveryScan, IsNotScannedAgainForAnotherAdaptersChange)
{
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2, {makeTarget(2)})); });
    failEveryScansRead(GetParam());
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}));
    fabric::change([](fabric::Fabric& fabric) { fabric.ports[1].events = {fabricChange}; });
    EXPECT_EQ((std::vector{poll(), poll(), poll()}), (std::vector<Texts>{{"1: state 8010", "0: rebuilt"}, {}, {}}));
}

/// Which adapter is busy when it is opened again in the rebuild that closed it, with the first adapter's scans unable
/// to read its port: each retry for that port loses it, and the rebuild at the next poll finds it again.
struct BusyAfterItsClose {
    const char* name;
    std::size_t adapter;
    int rebuilds;

    friend void PrintTo(const BusyAfterItsClose& busy, std::ostream* out) { *out << busy.name; }
};

class LostAtEachRetry : public Polling, public testing::WithParamInterface<BusyAfterItsClose> {
protected:
    ~LostAtEachRetry() override { fabric::observeCalls({}); }
};

TEST_P(LostAtEachRetry, IsNoNewsAboutTheOther)
{
    const std::size_t busyAdapter = GetParam().adapter;
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2, {makeTarget(2)})); });
    std::vector<std::size_t> closed;
    failEveryScansRead(1, [&closed, busyAdapter](const fabric::Call& call) {
        if (call.name == "KVCloseDevice") {
            closed.push_back(*call.port);
        } else if (call.name == "KVOpenDevice" && call.port == busyAdapter && std::ranges::count(closed, busyAdapter)) {
            fabric::addScript({.call = call.name, .port = busyAdapter, .times = 1, .status = busy});
        }
    });
    start();
    Texts notified;
    for (int times = 0; times < 20; ++times) {
        closed.clear();
        std::ranges::copy(poll(), std::back_inserter(notified));
    }
    EXPECT_EQ(notified, Texts(GetParam().rebuilds, "0: rebuilt"));
    const CoreLock lock;
    EXPECT_EQ(CoreGetDB().devices.size(), 2U);
}

// Three retries, and a rebuild after each one that loses the other adapter, or, when the first is lost, both.
INSTANTIATE_TEST_SUITE_P(, LostAtEachRetry,
                         testing::Values(BusyAfterItsClose{"TheOther", 1, 4}, BusyAfterItsClose{"ItsSelf", 0, 6}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(UnreadAtEveryScan, IsScannedAgainOnceARebuildThatMissedItFindsIt)
{
    failEveryScansRead(GetParam());
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}));
    setPort(offline);
    fabric::addScript({.call = "KVOpenDevice", .port = 0U, .times = 1, .status = busy});
    EXPECT_EQ(poll(), (Texts{"0: state 0001", "0: rebuilt"}));

    // The retry finds it with the port online, which no check has seen, and the port is offline again at the next.
    setPort(online);
    EXPECT_EQ(poll(), rebuilt);
    setPort(offline);
    EXPECT_EQ(poll(), (Texts{"0: state 1001", "0: rebuilt"}));
    EXPECT_EQ(targetCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(, UnreadAtEveryScan, testing::Values(1, 2),
                         [](const auto& test) { return test.param == 1 ? "FirstRead" : "SecondRead"; });

/// Where a rebuild finds the first port changed: before it opens the adapter again, between the port's state and its
/// targets, or once it has read them.
struct Moment {
    const char* call;
    const char* name;
};

constexpr Moment moments[] = {
    {"KVCloseDevice", "before the scan"}, {"KVGetNVRam", "before the targets"}, {"KVEnableAen", "after the targets"}};
constexpr const Moment* beforeTheScan = &moments[0];

std::uint8_t otherThan(std::uint8_t state)
{
    return state == online ? offline : online;
}

std::string nameOf(std::uint8_t state)
{
    return state == online ? "online" : state == offline ? "offline" : "suspended";
}

/// Which of a scan's two reads of an adapter's port fails.
enum class ScanRead : std::uint8_t { none, first, second };

constexpr std::size_t adapters = 2;

/// What happens ahead of a poll, and during its rebuild if it makes one. The first adapter's port comes and goes; the
/// second's stays online.
struct PortStep {
    std::optional<std::uint8_t> state; ///< of the first port; none: as it is
    std::vector<std::uint32_t> events; ///< of the first port
    bool request = false;
    bool requestUnread = false;          ///< the request cannot read the first port
    bool portUnread = false;             ///< the port check cannot read the first port
    std::optional<std::size_t> busyOpen; ///< a rebuild cannot open that adapter, once
    const Moment* change = nullptr;
    std::vector<std::uint32_t> changeEvents;
    std::array<ScanRead, adapters> scanRead{};  ///< of each adapter, in this poll's scan
    std::array<ScanRead, adapters> everyScan{}; ///< of each adapter, in every scan until a step says otherwise
    bool quiet = false;                         ///< in a stretch of polls where nothing changes

    std::string text() const
    {
        std::string text = state ? nameOf(*state) : "as it was";
        for (const std::uint32_t event : events) {
            text += ", event " + std::to_string(event);
        }
        text += request ? requestUnread ? ", a request that cannot read it" : ", a request" : "";
        text += portUnread ? ", the port check cannot read it" : "";
        text += busyOpen ? ", a rebuild finds adapter " + std::to_string(*busyOpen) + " busy" : "";
        if (change != nullptr) {
            text += ", a rebuild finds it " + nameOf(otherThan(*state)) + " " + change->name;
            text += changeEvents.empty() ? "" : " with its event";
        }
        for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
            const auto fails = [&](const std::array<ScanRead, adapters>& reads, const char* when) {
                if (reads[adapter] != ScanRead::none) {
                    text += ", " + std::string(reads[adapter] == ScanRead::first ? "the first" : "the second") +
                            " read of adapter " + std::to_string(adapter) + " fails " + when;
                }
            };
            fails(scanRead, "in this scan");
            fails(everyScan, "in every scan");
        }
        return text + (quiet ? " (quiet)" : "");
    }
};

/// Steps drawn at random from a seed, the same on every platform.
class PortSteps {
public:
    explicit PortSteps(std::uint32_t seed) : m_random(seed) {}

    /// As the start may see them: before the first scan, and during it. The first poll may not rebuild, so the port
    /// often changes during the scan without an event, and the next poll often cannot read the port: that poll must
    /// rebuild all the same.
    PortStep first()
    {
        PortStep step = changing();
        step.request = step.requestUnread = step.portUnread = step.quiet = false;
        step.busyOpen.reset();
        if (step.change == beforeTheScan) {
            step.change = nullptr;
        }
        if (chance(50)) {
            step.change = &moments[1 + draw(2)];
            step.events.clear();
            step.changeEvents.clear();
        }
        m_firstPollNext = true;
        return step;
    }

    PortStep next()
    {
        if (std::exchange(m_firstPollNext, false) && chance(50)) {
            PortStep step;
            step.portUnread = chance(50);
            return withScanReads(step);
        }
        if (m_quietLeft > 0) {
            --m_quietLeft;
            return quietStep();
        }
        if (chance(15)) {
            // Long enough for a rebuild at every poll to show.
            m_quietLeft = 11 + draw(4);
            return quietStep();
        }
        return changing();
    }

private:
    PortStep changing()
    {
        PortStep step;
        const std::uint32_t state = draw(20);
        step.state = state < 9 ? online : state < 18 ? offline : suspended;
        if (const std::uint32_t events = draw(20); events < 5) {
            step.events = {step.state == online ? linkUp : linkDown};
        } else if (events < 7) {
            step.events = {linkDown, linkUp};
        } else if (events < 8) {
            step.events = {fabricChange};
        } else if (events < 9) {
            step.events = {deviceUpdate};
        } else if (events < 10) {
            step.events = {loopInitialised, lipReset};
        }
        step.request = chance(30);
        step.requestUnread = step.request && chance(30);
        step.portUnread = chance(10);
        // Busy for a moment: the retries give up on an adapter that stays busy for four rebuilds.
        if (!m_wasBusy && chance(10)) {
            step.busyOpen = draw(adapters);
        }
        m_wasBusy = step.busyOpen.has_value();
        if (chance(40)) {
            step.change = &moments[draw(std::size(moments))];
            if (chance(50)) {
                step.changeEvents = {step.state == online ? linkDown : linkUp};
            }
        }
        for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
            if (chance(10)) {
                m_everyScan[adapter] = static_cast<ScanRead>(draw(3));
            }
        }
        return withScanReads(step);
    }

    /// The port checks read the port, so that they see at once what changed before.
    PortStep quietStep()
    {
        PortStep step;
        step.quiet = true;
        return withScanReads(step);
    }

    PortStep withScanReads(PortStep step)
    {
        step.everyScan = m_everyScan;
        for (ScanRead& read : step.scanRead) {
            read = chance(15) ? static_cast<ScanRead>(1 + draw(2)) : ScanRead::none;
        }
        return step;
    }

    // Drawn without a distribution of the standard library, whose results differ between implementations.
    std::uint32_t draw(std::size_t bound) { return static_cast<std::uint32_t>(m_random() % bound); }
    bool chance(std::uint32_t percent) { return draw(100) < percent; }

    std::minstd_rand m_random;
    bool m_wasBusy = false;
    std::uint32_t m_quietLeft = 0;
    std::array<ScanRead, adapters> m_everyScan{};
    bool m_firstPollNext = false;
};

/// Whether clients who hear of that batch of events hear that the link is up: its word lacks the link-down bit.
bool saysUp(const std::vector<std::uint32_t>& batch)
{
    bool told = false;
    bool down = false;
    for (const std::uint32_t event : batch) {
        told |= event == loopInitialised || event == linkUp || event == linkDown || event == fabricChange ||
                event == deviceUpdate;
        down = event == linkDown || (down && event != linkUp);
    }
    return told && !down;
}

/// The port's state at the polls and during the rebuilds, with events, requests, reads that fail and a second adapter
/// that is busy at times, drawn from a seed.
class Sequence : public Polling, public testing::WithParamInterface<std::uint32_t> {
protected:
    static constexpr std::pair<std::size_t, std::size_t> allOfTheFirst{2, 3}; ///< targets and logical units
    static constexpr std::pair<std::size_t, std::size_t> allOfTheSecond{1, 1};

    /// The rebuilds that a stretch of polls where nothing changes may cost: one for what the adapters owe from before
    /// it, one for the events and the state of an adapter that a rebuild missed then, and three tries for each adapter
    /// whose scans cannot read its port.
    static constexpr int quietRebuilds = 2 + 3 * adapters;

    Sequence()
    {
        // Two ports of one card, with one node name.
        fabric::Port port = makePort(1, {makeTarget(1), makeTarget(2)});
        port.targets[1].luns[0].count = 2;
        fabric::Port second = makePort(2, {makeTarget(3)});
        second.nodeWWN = port.nodeWWN;
        fabric::set({.ports = {port, second}});
        fabric::observeCalls([this](const fabric::Call& call) { observe(call); });
        watchNotifications([this](const std::string& notification) { watch(notification); });
    }
    ~Sequence() override
    {
        stop();
        fabric::observeCalls({});
    }

    /// Runs `run`, a poll or the start, with what `step` makes the libraries do.
    void during(const PortStep& step, const std::function<void()>& run)
    {
        m_step = &step;
        m_scanReads.fill(notScanning);
        m_busyFound = m_checked = false;
        run();
        m_step = nullptr;
        fabric::change([](fabric::Fabric& fabric) { fabric.scripts.clear(); });
    }

    /// Events queue up until a poll reads them.
    static void change(std::uint8_t state, const std::vector<std::uint32_t>& events)
    {
        fabric::change([&](fabric::Fabric& fabric) {
            fabric.ports[0].state = state;
            fabric.ports[0].events.insert(fabric.ports[0].events.end(), events.begin(), events.end());
        });
    }

    /// The targets and the logical units listed for an adapter; none without it.
    static std::optional<std::pair<std::size_t, std::size_t>> listed(std::uint32_t instance)
    {
        const CoreLock lock;
        for (const CoreDevice& device : CoreGetDB().devices) {
            if (device.instance == instance) {
                std::pair<std::size_t, std::size_t> listed{device.targets.size(), 0};
                for (const CoreTarget& target : device.targets) {
                    listed.second += target.luns.size();
                }
                return listed;
            }
        }
        return std::nullopt;
    }

    void request()
    {
        m_requesting = true;
        const bool read = [] {
            const CoreLock lock;
            return CoreRefreshPort(device(0));
        }();
        m_requesting = false;
        EXPECT_EQ(read, !m_step->requestUnread);
    }

    static std::optional<std::uint32_t> stateIn(const std::string& notification)
    {
        constexpr std::string_view state = "0: state ";
        if (!notification.starts_with(state)) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(std::stoul(notification.substr(state.size()), nullptr, 16));
    }

    /// The last state that the notifications tell, if they tell one.
    static std::optional<std::uint32_t> lastStateIn(const Texts& notifications)
    {
        std::optional<std::uint32_t> last;
        for (const std::string& notification : notifications) {
            last = stateIn(notification).has_value() ? stateIn(notification) : last;
        }
        return last;
    }

    static bool saysDown(std::optional<std::uint32_t> state) { return state && (*state & 0x0001) != 0; }

    static int rebuildsIn(const Texts& notifications)
    {
        return static_cast<int>(std::ranges::count_if(
            notifications, [](const std::string& notification) { return notification.ends_with(": rebuilt"); }));
    }

    std::uint8_t m_state = online; ///< the first port's, as the test has set it
    bool m_busyFound = false;      ///< a scan has found an adapter busy
    bool m_checked = false;        ///< a port check has read the first port
    std::uint8_t m_checkedState = online;
    Texts m_toldBackUnread; ///< the notifications that told that the port is back with no read that found it so

private:
    static constexpr int notScanning = -1;

    void observe(const fabric::Call& call)
    {
        if (m_step == nullptr || !call.port) {
            return;
        }
        // A scan ends with an instance that does not open, the one after the last adapter or a busy one.
        if (call.name == "KVOpenDevice") {
            m_scanReads.fill(notScanning);
        }
        if (*call.port >= adapters) {
            return;
        }
        const std::size_t adapter = *call.port;
        const PortStep& step = *m_step;
        if (call.name == "KVOpenDevice") {
            m_scanReads[adapter] = 0;
            if (step.busyOpen == adapter && !m_busyFound) {
                m_busyFound = true;
                fail(call);
            }
        } else if (call.name == "KVGetAen" && adapter == 0) {
            m_readUp |= saysUp(fabric::current().ports[0].events);
        } else if (call.name == "KVGetHbaDevicePortProperty") {
            readPort(step, adapter, call);
        }
        if (adapter == 0 && step.change != nullptr && call.name == step.change->call && m_state == step.state) {
            m_state = otherThan(m_state);
            change(m_state, step.changeEvents);
        }
    }

    void readPort(const PortStep& step, std::size_t adapter, const fabric::Call& call)
    {
        bool fails = false;
        if (m_requesting) {
            fails = step.requestUnread;
        } else if (m_scanReads[adapter] != notScanning) {
            const int read = ++m_scanReads[adapter];
            const ScanRead failing =
                step.scanRead[adapter] != ScanRead::none ? step.scanRead[adapter] : step.everyScan[adapter];
            fails = (failing == ScanRead::first && read == 1) || (failing == ScanRead::second && read == 2);
        } else if (adapter == 0) {
            fails = step.portUnread;
            if (!fails) {
                m_checked = true;
                m_checkedState = m_state;
            }
        }
        if (fails) {
            fail(call);
        } else if (adapter == 0 && m_state == online) {
            m_readUp = true;
        }
    }

    static void fail(const fabric::Call& call)
    {
        fabric::addScript({.call = call.name, .port = call.port, .times = 1, .status = busy});
    }

    void watch(const std::string& notification)
    {
        const std::optional<std::uint32_t> state = stateIn(notification);
        if (!state) {
            return;
        }
        const bool down = saysDown(state);
        if (m_toldDown && !down && !m_readUp) {
            m_toldBackUnread.push_back(notification);
        }
        m_toldDown = down;
        m_readUp = m_readUp && !down;
    }

    const PortStep* m_step = nullptr;
    std::array<int, adapters> m_scanReads{notScanning, notScanning}; ///< of the scan of each adapter, if it is in one
    bool m_requesting = false;
    bool m_toldDown = false; ///< the last state that clients were told says that the link is down
    bool m_readUp = false;   ///< a read has found the link up since clients were told that it is down
};

TEST_P(Sequence, TheInventoryFollowsThePortFromThePollAfterTheOneThatFindsItsState)
{
    PortSteps steps(GetParam());
    PortStep step = steps.first();
    std::string history = "the start: " + step.text() + "\n";
    m_state = *step.state;
    change(m_state, step.events);
    during(step, [this] { start(); });
    Texts notified = takeNotifications();
    std::optional<std::uint32_t> told = lastStateIn(notified);

    // The first poll that found the port in the state that it has kept since, if one has.
    constexpr int none = -1;
    int foundAt = 0;
    int quietRebuildsSoFar = 0;
    for (int poll = 1; poll <= 60 && !HasFailure(); ++poll) {
        step = steps.next();
        history += "poll " + std::to_string(poll) + ": " + step.text() + "\n";
        SCOPED_TRACE(history);
        if (step.state && *step.state != m_state) {
            m_state = *step.state;
            foundAt = none;
        }
        change(m_state, step.events);
        during(step, [this, &step, &notified] {
            if (step.request && listed(0)) {
                request();
            }
            notified = Polling::poll();
        });
        if (m_checked && foundAt == none) {
            foundAt = poll;
        }
        if (m_state != m_checkedState) {
            foundAt = none;
        }
        const std::optional<std::uint32_t> toldNow = lastStateIn(notified);
        told = toldNow.has_value() ? toldNow : told;
        for (const std::string& notification : notified) {
            history += "    " + notification + "\n";
        }

        EXPECT_THAT(std::exchange(m_toldBackUnread, {}), IsEmpty())
            << "clients hear that the port is back only once a read has found it so";
        if (m_checked && m_checkedState == offline) {
            EXPECT_TRUE(saysDown(toldNow)) << "a poll that finds the port offline says so";
        }
        quietRebuildsSoFar = step.quiet ? quietRebuildsSoFar + rebuildsIn(notified) : 0;
        EXPECT_LE(quietRebuildsSoFar, quietRebuilds) << "while nothing changes, the rebuilds come to an end";
        if (m_busyFound) {
            continue;
        }
        EXPECT_EQ(listed(1), allOfTheSecond) << "an adapter that is not busy is listed, with all that it sees";
        if (foundAt == none || foundAt == poll || m_state == suspended) {
            continue;
        }
        const bool isOnline = m_state == online;
        EXPECT_EQ(listed(0), isOnline ? allOfTheFirst : std::make_pair(std::size_t{0}, std::size_t{0}));
        if (isOnline) {
            EXPECT_FALSE(saysDown(told)) << "clients that were told that it went down hear that it is back";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Sequence, testing::Range(1U, 49U));

TEST_F(Polling, AFlapThatOnlyRequestsSawIsAnnounced)
{
    start();
    setPort(offline);
    request();
    expectSteps({{online, {}, {"0: state 0000", "0: rebuilt"}, true}, {online}});
}

TEST_F(Polling, ARequestThatCannotReadThePortTellsNothing)
{
    const auto failedRequest = [](std::uint32_t readsThatFail) {
        fabric::addScript({.call = "KVGetHbaDevicePortProperty", .port = 0U, .times = readsThatFail, .status = busy});
        const CoreLock lock;
        EXPECT_FALSE(CoreRefreshPort(device()));
    };
    start();
    expectSteps({{offline, {}, {"0: state 0001", "0: rebuilt"}}});
    failedRequest(2); // and the port check's
    EXPECT_THAT(poll(), IsEmpty());
    failedRequest(1);
    expectSteps({{offline, {}, {"0: state 1001"}}});
    setPort(online);
    failedRequest(1);
    expectSteps({{online, {}, {"0: state 0000", "0: rebuilt"}}, {online}});
    EXPECT_EQ(targetCount(), 1U);
}

TEST_F(Polling, ARequestDoesNotHideAReturnInTheMiddleOfARebuild)
{
    start();
    fabric::observeCalls([](const fabric::Call& call) {
        if (call.name == "KVCloseDevice") {
            setPort(online);
        }
    });
    expectSteps({{offline, {}, {"0: state 0001", "0: rebuilt"}},
                 {online, {}, {"0: state 0000", "0: rebuilt"}, true},
                 {online}});
}

TEST_F(Polling, AnAlertThatFailsDoesNotCostTheRebuild)
{
    CoreSetListener([](const CoreNotification&) { throw std::runtime_error("no delivery"); });
    start();
    fabric::change([](fabric::Fabric& fabric) { fabric.ports[0].targets.push_back(makeTarget(2)); });
    setPort(online, {fabricChange});
    poll();
    EXPECT_EQ(targetCount(), 2U);
    EXPECT_THAT(support::takeLog(support::coreLog),
                HasSubstr("Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change\n"));
}

/// A second adapter with a target, whose port is in that state, and the opens of one instance that fail once the first
/// adapter has reported a change (none: the second card is removed then), with what that poll and the four after it
/// notify.
struct AdapterLoss {
    const char* name;
    std::uint8_t secondPort;
    std::size_t instance;
    std::uint32_t busyOpens;
    std::vector<Texts> polls;
    std::size_t adapters;
};

class LossInARebuild : public Polling, public testing::WithParamInterface<AdapterLoss> {};

TEST_P(LossInARebuild, IsTriedAgainAtTheNextPollsUntilTheAdaptersAreBackOrThreeTimes)
{
    const AdapterLoss& loss = GetParam();
    fabric::change([&loss](fabric::Fabric& fabric) {
        fabric.ports.push_back(makePort(2, {makeTarget(2)}));
        fabric.ports[1].state = loss.secondPort;
    });
    start();
    takeNotifications();
    fabric::change([&loss](fabric::Fabric& fabric) {
        fabric.ports[0].events = {fabricChange};
        if (loss.busyOpens == 0) {
            fabric.ports.pop_back();
        } else {
            fabric.scripts.push_back(
                {.call = "KVOpenDevice", .port = loss.instance, .times = loss.busyOpens, .status = busy});
        }
    });

    std::vector<Texts> polls;
    std::string retryLog;
    for (int times = 0; times < 5; ++times) {
        support::takeLog(support::coreLog);
        polls.push_back(poll());
        if (times == 1) {
            retryLog = linesWith(support::takeLog(support::coreLog), "CoreDB");
        }
    }
    EXPECT_EQ(polls, loss.polls);
    EXPECT_EQ(retryLog, "Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change\n");
    const CoreLock lock;
    EXPECT_EQ(CoreGetDB().devices.size(), loss.adapters);
}

INSTANTIATE_TEST_SUITE_P(
    , LossInARebuild,
    testing::Values(
        AdapterLoss{"FirstBusyOnce", online, 0, 1, {{"0: state 8010", "0: rebuilt"}, {"0: rebuilt"}, {}, {}, {}}, 2},
        AdapterLoss{"SecondBusyTwice",
                    online,
                    1,
                    2,
                    {{"0: state 8010", "0: rebuilt"}, {"0: rebuilt"}, {"0: rebuilt"}, {}, {}},
                    2},
        AdapterLoss{"SecondRemoved",
                    online,
                    1,
                    0,
                    {{"0: state 8010", "0: rebuilt"}, {"0: rebuilt"}, {"0: rebuilt"}, {"0: rebuilt"}, {}},
                    1},
        // It comes back knowing that its port is down, and that the rebuild for it has been made.
        AdapterLoss{"SecondDownBusyOnce",
                    offline,
                    1,
                    1,
                    {{"0: state 8010", "1: state 1001", "0: rebuilt"},
                     {"0: rebuilt"},
                     {"1: state 1001"},
                     {"1: state 1001"},
                     {"1: state 1001"}},
                    2}),
    [](const auto& test) { return std::string(test.param.name); });

using Rebuild = CoreTest;

void rebuild()
{
    RebuildRetries retries;
    DeviceStatePersist(retries);
}

TEST_F(Rebuild, KeepsOnlyTheLinkDownBitsOfAdaptersThatRemain)
{
    scan({.ports = {makePort(1), makePort(2)}});
    device(0).state = 0x1001;
    device(1).state = 0x101D;
    fabric::Fabric changed{.ports = {makePort(3), makePort(4), makePort(2)}};
    changed.ports[0].supported = false;
    fabric::set(changed);

    EXPECT_EQ(linesWith(logOf(rebuild), "DeviceStatePersist"),
              "Debug: DeviceStatePersist: Cannot find HBA - instance (0) to maintain\n"
              "Debug: DeviceStatePersist: Copying state HBA[2].state = 0\n");
    EXPECT_EQ(device(0).state, 0U);
    EXPECT_EQ(device(1).state, 0x1001U);
    EXPECT_THAT(takeNotifications(), ElementsAre("1: rebuilt"));

    fabric::set({});
    rebuild();
    EXPECT_THAT(takeNotifications(), ElementsAre("0: rebuilt"));
}

TEST_F(Rebuild, AnAdapterWhosePortCouldNotBeReadIsKnownByItsInstance)
{
    for (const bool unreadBefore : {true, false}) {
        SCOPED_TRACE(unreadBefore ? "unread before the rebuild" : "unread in the rebuild");
        const fabric::Script unread{.call = "KVGetHbaDevicePortProperty", .port = 1U, .times = 1, .status = busy};
        fabric::Fabric fabric{.ports = {makePort(1), makePort(2)}};
        if (unreadBefore) {
            fabric.scripts = {unread};
        }
        scan(fabric);
        device(1).state = 0x1001;
        if (!unreadBefore) {
            fabric::addScript(unread);
        }
        rebuild();
        EXPECT_EQ(device(0).state, 0U);
        EXPECT_EQ(device(1).state, 0x1001U);
    }
}

TEST_F(Rebuild, EveryRecordIsAnnotatedExactlyOnce)
{
    support::writeFile("adapters.properties", "0x1051,0x1734,VKC2422,An OEM card,TRUE\n");
    fabric::Fabric fabric{.ports = {makePort(1), makePort(2)}};
    fabric.ports[0].model = "BR100";
    fabric.ports[0].subsystemDeviceId = 0x1051;
    fabric.ports[0].subsystemVendorId = 0x1734;
    fabric.ports[1].hwType = 2432;
    scan(fabric);

    // The start annotates too, and a rebuild may come before it does.
    for (const auto step : {CoreAnnotateDevices, CoreAnnotateDevices, rebuild, CoreAnnotateDevices}) {
        step();
        EXPECT_EQ(FieldText(device().nodeProperty.modelName), "BR100-2312");
        EXPECT_EQ(int{device(0).chipProperty.hwType}, 2422);
        EXPECT_EQ(int{device(1).chipProperty.hwType}, 0) << "it is not in the list";
    }
}

} // namespace

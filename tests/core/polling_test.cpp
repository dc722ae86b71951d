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
using testing::Not;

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
    /// What a test's observer sees may be gone by now.
    ~Polling() override
    {
        fabric::observeCalls({});
        stop();
    }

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

    /// With a second card, whose port is offline, as the first poll tells.
    void startWithASecondCardDown()
    {
        fabric::change([](fabric::Fabric& fabric) {
            fabric.ports.push_back(makePort(2, {makeTarget(2)}));
            fabric.ports[1].state = offline;
        });
        start();
        EXPECT_THAT(takeNotifications(), ElementsAre("1: state 0001"));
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
class UnreadAtEveryScan : public Polling, public testing::WithParamInterface<int> {};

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

class LostAtEachRetry : public Polling, public testing::WithParamInterface<BusyAfterItsClose> {};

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

TEST_P(UnreadAtEveryScan, TheSameBatchAtEveryPollIsNewsOnce)
{
    failEveryScansRead(GetParam());
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}));
    std::vector<Texts> polls(6);
    for (Texts& polled : polls) {
        setPort(online, {loopInitialised});
        polled = poll();
    }
    // Each rescan cuts the event word, so the batch that comes again after it is notified again.
    const Texts again{"0: state 8004", "0: rebuilt"};
    EXPECT_EQ(polls, (std::vector<Texts>{again, again, again, {"0: state 8004"}, {}, {}}));
}

TEST_P(UnreadAtEveryScan, IsScannedAgainOnlyWhenARebuildFindsOtherTargetsBehindIt)
{
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2, {makeTarget(2)})); });
    failEveryScansRead(GetParam());
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}));
    const struct {
        const char* name;
        void (*change)(fabric::Fabric&);
        bool news;
    } cases[] = {
        {"another target", [](fabric::Fabric& fabric) { fabric.ports[0].targets[0] = makeTarget(4); }, true},
        {"another logical unit", [](fabric::Fabric& fabric) { fabric.ports[0].targets[0].luns[0].number = 3; }, true},
        {"a second target", [](fabric::Fabric& fabric) { fabric.ports[0].targets.push_back(makeTarget(6)); }, true},
        // The port database gives it, after the other.
        {"the same, with the first target's read failing",
         [](fabric::Fabric& fabric) {
             fabric.scripts.push_back({.call = "KVGetDiscTargetProperty", .port = 0U, .times = 1, .status = busy});
         },
         false},
        {"the same", [](fabric::Fabric&) {}, false},
        {"a new target behind the other adapter",
         [](fabric::Fabric& fabric) { fabric.ports[1].targets.push_back(makeTarget(5)); }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A rebuild for the other adapter's event, which the port check of this one cannot tell from the last.
        fabric::change([&row](fabric::Fabric& fabric) {
            row.change(fabric);
            fabric.ports[1].events = {fabricChange};
        });
        EXPECT_EQ(poll(), (Texts{"1: state 8010", "0: rebuilt"}));
        EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}),
                  row.news ? (std::vector<Texts>{rebuilt, rebuilt, rebuilt, {}}) : std::vector<Texts>(4));
    }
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

/// Which of a scan's reads of an adapter fails: of its port's properties, the first or the second; of its node's; or of
/// the first of its targets.
enum class ScanRead : std::uint8_t { none, first, second, node, targets };

constexpr std::size_t adapters = 2;

/// A code outside the table of events.
constexpr std::uint32_t unknownEvent = 99;

/// What happens to one adapter's port ahead of a poll, and during its rebuild if it makes one.
struct AdapterStep {
    std::optional<std::uint8_t> state; ///< none: as it is
    std::vector<std::uint32_t> events;
    bool request = false;
    bool requestUnread = false;     ///< the request cannot read the port
    bool portUnread = false;        ///< the port check cannot read the port
    const Moment* change = nullptr; ///< a rebuild finds the port in the other state from then on
    std::vector<std::uint32_t> changeEvents;
    ScanRead scanRead = ScanRead::none;  ///< in this poll's scan
    ScanRead everyScan = ScanRead::none; ///< in every scan until a step says otherwise: first or second
    bool busyAfterClose = false; ///< a rebuild cannot open it again once it has closed it, until a step says otherwise
    bool busy = false;           ///< no open of it succeeds, for a stretch of steps
    bool moved = false;          ///< its cable moves to another switch port, which gives the port another ID
    bool replaced = false;       ///< the card is removed, and another one put in at its instance

    std::string text(std::size_t adapter) const
    {
        const std::string name = "; adapter " + std::to_string(adapter) + ": ";
        std::string text = name + (state ? nameOf(*state) : "as it was");
        for (const std::uint32_t event : events) {
            text += ", event " + std::to_string(event);
        }
        text += request ? requestUnread ? ", a request that cannot read it" : ", a request" : "";
        text += portUnread ? ", the port check cannot read it" : "";
        if (change != nullptr) {
            text += ", a rebuild finds it " + nameOf(otherThan(*state)) + " " + change->name;
            text += changeEvents.empty() ? "" : " with its event";
        }
        const auto fails = [&text](ScanRead read, const char* when) {
            constexpr const char* reads[] = {"", "the first port", "the second port", "the node", "the targets"};
            if (read != ScanRead::none) {
                text += std::string(", ") + reads[static_cast<int>(read)] + " read fails " + when;
            }
        };
        fails(scanRead, "in this scan");
        fails(everyScan, "in every scan");
        text += moved ? ", its cable moved" : "";
        text += replaced ? ", another card put in in its place" : "";
        text += busy ? ", busy" : "";
        return text + (busyAfterClose ? ", busy when opened again after its close" : "");
    }
};

/// What happens ahead of a poll, and during its rebuild if it makes one.
struct PortStep {
    std::array<AdapterStep, adapters> adapter;
    std::optional<std::size_t> busyOpen; ///< a rebuild cannot open that adapter, once
    /// In a stretch of polls where nothing changes but what tells nothing new, from 1; 0 elsewhere.
    int quietPoll = 0;
    bool quietEnds = false; ///< the last poll of that stretch
    /// Once the stretch has settled, an adapter whose scans read its port sees its fabric change at this poll, which
    /// may cost a rebuild and nothing after.
    bool fabricChanges = false;

    std::string text() const
    {
        std::string text = busyOpen ? "a rebuild finds adapter " + std::to_string(*busyOpen) + " busy" : "";
        for (std::size_t index = 0; index < adapters; ++index) {
            text += adapter[index].text(index);
        }
        return text + (quietPoll > 0 ? " (quiet)" : "");
    }
};

/// Steps drawn at random from a seed, the same on every platform.
class PortSteps {
public:
    /// The rebuilds that a stretch of polls where nothing changes may cost: one for the fabric change that starts it,
    /// which makes what the adapters owe from before it too, one for the events and the state of an adapter that was
    /// missing then, and three tries for each adapter whose scans cannot read its port.
    static constexpr int quietRebuilds = 2 + 3 * static_cast<int>(adapters);

    explicit PortSteps(std::uint32_t seed) : m_random(seed) {}

    /// As the start may see them: before the first scan, and during it. The first poll may not rebuild, so a port
    /// often changes during the scan without an event, and the next poll often cannot read the port: that poll must
    /// rebuild all the same.
    PortStep first()
    {
        for (int& busyLeft : m_busyLeft) {
            busyLeft = chance(25) ? busyStretch() : 0;
        }
        PortStep step = changing();
        step.busyOpen.reset();
        for (AdapterStep& adapter : step.adapter) {
            adapter.request = adapter.requestUnread = adapter.portUnread = adapter.moved = adapter.replaced = false;
            if (adapter.change == beforeTheScan) {
                adapter.change = nullptr;
            }
            if (chance(50)) {
                adapter.change = &moments[1 + draw(2)];
                adapter.events.clear();
                adapter.changeEvents.clear();
            }
        }
        m_firstPollNext = true;
        return remembered(step);
    }

    PortStep next()
    {
        if (std::exchange(m_firstPollNext, false) && chance(50)) {
            PortStep step = persisting();
            for (AdapterStep& adapter : step.adapter) {
                adapter.portUnread = chance(50);
            }
            return remembered(step);
        }
        if (m_quietLeft == 0 && std::ranges::count(m_busyLeft, 0) == adapters && chance(15)) {
            // Long enough for the rebuilds that its start may cost, and for a rebuild at every other poll to show
            // after.
            m_quietLeft = quietRebuilds + 6 + static_cast<int>(draw(4));
            m_quietPoll = 0;
        }
        return remembered(m_quietLeft > 0 ? quiet() : changing());
    }

private:
    /// Longer than any count of retries.
    int busyStretch() { return 4 + static_cast<int>(draw(12)); }

    PortStep changing()
    {
        PortStep step;
        for (std::size_t index = 0; index < adapters; ++index) {
            AdapterStep& adapter = step.adapter[index];
            const std::uint32_t state = draw(20);
            adapter.state = state < 9 ? online : state < 18 ? offline : suspended;
            if (const std::uint32_t events = draw(24); events < 5) {
                adapter.events = {adapter.state == online ? linkUp : linkDown};
            } else if (events < 7) {
                adapter.events = {linkDown, linkUp};
            } else if (events < 8) {
                adapter.events = {fabricChange};
            } else if (events < 9) {
                adapter.events = {deviceUpdate};
            } else if (events < 10) {
                adapter.events = {loopInitialised, lipReset};
            } else if (events < 12) {
                adapter.events = {chance(50) ? lipReset : unknownEvent}; // changes nothing
            }
            adapter.request = chance(30);
            adapter.requestUnread = adapter.request && chance(30);
            adapter.portUnread = chance(10);
            if (chance(40)) {
                adapter.change = &moments[draw(std::size(moments))];
                if (chance(50)) {
                    adapter.changeEvents = {adapter.state == online ? linkDown : linkUp};
                }
            }
            const std::vector<std::uint32_t>& last = m_lastEvents[index];
            if (chance(15) && !last.empty() &&
                std::ranges::count(last, linkDown) + std::ranges::count(last, linkUp) == 0) {
                // The same batch again, of a port that is as it was, which its link does not belie.
                adapter.state.reset();
                adapter.change = nullptr;
                adapter.events = m_lastEvents[index];
            }
            if (chance(6)) {
                // With a flap, the port logs in again at a later step.
                adapter.moved = true;
                const bool flap = chance(50);
                adapter.state = flap ? offline : online;
                adapter.events = flap ? std::vector{linkDown} : std::vector{linkDown, linkUp};
            }
            if (chance(10)) {
                m_everyScan[index] = static_cast<ScanRead>(draw(3));
            }
            if (chance(5)) {
                m_busyAfterClose[index] = !m_busyAfterClose[index];
            }
            if (m_busyLeft[index] == 0 && chance(4)) {
                m_busyLeft[index] = busyStretch();
            }
        }
        // The card that comes logs in to the fabric, which tells the other port. Its first request is to come.
        if (chance(4)) {
            const std::size_t index = draw(adapters);
            step.adapter[index].replaced = true;
            step.adapter[index].request = false;
            step.adapter[1 - index].events.push_back(fabricChange);
        }
        // Busy for a moment: one that loses an adapter busy after its close stops its scan there. So three steps come
        // between two of these.
        if (m_stepsSinceBusy >= 3 && chance(10)) {
            step.busyOpen = draw(adapters);
            m_stepsSinceBusy = 0;
        }
        return withScanReads(step);
    }

    /// The ports as they are, and the port checks read them, so that they see at once what changed before; what fails
    /// at every scan goes on failing.
    PortStep persisting() { return withScanReads({}); }

    /// Events and requests that tell nothing new, after a fabric change at the first poll, and for some adapters the
    /// same batch at every poll. Past what the stretch's start may cost, a scan's read fails only as it fails at every
    /// scan, and now and then the fabric of an adapter whose scans read its port changes, but not in the last three
    /// polls: its events wait for a poll that lists the adapter, and the last poll must find the stretch settled again.
    PortStep quiet()
    {
        PortStep step = persisting();
        step.quietPoll = ++m_quietPoll;
        step.quietEnds = --m_quietLeft == 0;
        for (std::size_t index = 0; index < adapters; ++index) {
            AdapterStep& adapter = step.adapter[index];
            if (m_quietPoll == 1) {
                m_repeated[index] = chance(30) ? std::vector{loopInitialised} : std::vector<std::uint32_t>{};
            }
            adapter.events = m_repeated[index];
            if (chance(25)) {
                adapter.events.push_back(chance(50) ? lipReset : unknownEvent);
            }
            adapter.request = chance(20);
            adapter.requestUnread = adapter.request && chance(30);
        }
        if (m_quietPoll == 1) {
            // A rebuild, so that each adapter's scans show what fails in them before the stretch settles.
            step.adapter[draw(adapters)].events.push_back(fabricChange);
        }
        if (m_quietPoll <= quietRebuilds + 1) {
            return step;
        }
        for (AdapterStep& adapter : step.adapter) {
            adapter.scanRead = ScanRead::none;
        }
        const std::size_t index = draw(adapters);
        AdapterStep& adapter = step.adapter[index];
        if (m_quietLeft >= 3 && m_everyScan[index] == ScanRead::none && chance(30)) {
            adapter.moved = chance(50);
            const std::vector<std::uint32_t> change =
                adapter.moved ? std::vector{linkDown, linkUp} : std::vector{fabricChange};
            adapter.events.insert(adapter.events.end(), change.begin(), change.end());
            step.fabricChanges = true;
        }
        return step;
    }

    PortStep withScanReads(PortStep step)
    {
        ++m_stepsSinceBusy;
        for (std::size_t index = 0; index < adapters; ++index) {
            AdapterStep& adapter = step.adapter[index];
            adapter.everyScan = m_everyScan[index];
            adapter.busyAfterClose = m_busyAfterClose[index];
            adapter.busy = m_busyLeft[index] > 0;
            m_busyLeft[index] -= adapter.busy ? 1 : 0;
            adapter.scanRead = chance(15) ? static_cast<ScanRead>(1 + draw(4)) : ScanRead::none;
        }
        return step;
    }

    PortStep remembered(const PortStep& step)
    {
        for (std::size_t index = 0; index < adapters; ++index) {
            m_lastEvents[index] = step.adapter[index].events;
        }
        return step;
    }

    // Drawn without a distribution of the standard library, whose results differ between implementations.
    std::uint32_t draw(std::size_t bound) { return static_cast<std::uint32_t>(m_random() % bound); }
    bool chance(std::uint32_t percent) { return draw(100) < percent; }

    std::minstd_rand m_random;
    int m_stepsSinceBusy = 3;
    int m_quietLeft = 0;
    int m_quietPoll = 0;
    std::array<ScanRead, adapters> m_everyScan{};
    std::array<bool, adapters> m_busyAfterClose{};
    std::array<int, adapters> m_busyLeft{};
    std::array<std::vector<std::uint32_t>, adapters> m_lastEvents;
    std::array<std::vector<std::uint32_t>, adapters> m_repeated;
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

/// The targets and the logical units listed for an adapter.
using Listing = std::pair<std::size_t, std::size_t>;

/// What the test knows of one adapter's port.
struct PortSeen {
    std::uint8_t state = online; ///< as the test has set it
    bool checked = false;        ///< a port check of this poll has read it
    std::uint8_t checkedState = online;
    int scanReads = -1;          ///< of the scan of this adapter, if it is in one
    bool scanReadFailed = false; ///< the read of its node or of its targets that was to fail in this scan
    bool closed = false;         ///< by the rebuild of this poll
    bool openFailed = false;     ///< in this poll
    int freePolls = 0;           ///< in a row, in which no open of it or of an adapter before it failed
    bool toldDown = false;       ///< the last state that clients were told says that the link is down
    bool readUp = false;         ///< a read has found the link up since clients were told that it is down
    bool newcomer = false;       ///< put in in another card's place, and not told since that its link is down
    bool gone = false;           ///< its record is of the card that was removed, and reads through it fail
    bool nodeUnread = false;     ///< by the last scan that read it
};

/// The ports' states at the polls and during the rebuilds, with events, requests, reads that fail and adapters that
/// are busy at times, drawn from a seed.
class Sequence : public Polling, public testing::WithParamInterface<std::uint32_t> {
protected:
    /// Two ports of one card, with one node name.
    static constexpr std::array<Listing, adapters> allOf{Listing{2, 3}, Listing{1, 1}};

    Sequence()
    {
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
        for (PortSeen& port : m_ports) {
            port.scanReads = notScanning;
            port.checked = port.closed = port.openFailed = false;
        }
        m_busyFound = false;
        run();
        m_step = nullptr;
        fabric::change([](fabric::Fabric& fabric) { fabric.scripts.clear(); });
    }

    /// Events queue up until a poll reads them.
    static void change(std::size_t adapter, std::uint8_t state, const std::vector<std::uint32_t>& events)
    {
        fabric::change([&](fabric::Fabric& fabric) {
            fabric::Port& port = fabric.ports[adapter];
            port.state = state;
            port.events.insert(port.events.end(), events.begin(), events.end());
        });
    }

    /// A cable moved, or another card in the place of this one: each with names and a port ID of its own.
    void renew(std::size_t adapter, const AdapterStep& drawn)
    {
        ++m_renewals;
        fabric::change([&](fabric::Fabric& fabric) {
            fabric::Port& port = fabric.ports[adapter];
            port.portId = 0x040000 + m_renewals * 0x100;
            if (drawn.replaced) {
                port.nodeWWN = 0x200000AABBCCEE00U + m_renewals;
                port.portWWN = 0x210000AABBCCEE00U + m_renewals;
                port.events.clear();
            }
        });
        if (drawn.replaced) {
            // Nothing tells the two cards apart when the newcomer's port cannot be read, if the node of the card that
            // left could not be read either.
            PortSeen& port = m_ports[adapter];
            port.toldDown = port.readUp = false;
            port.newcomer = !port.nodeUnread;
            port.gone = true;
        }
    }

    static std::optional<Listing> listed(std::size_t instance)
    {
        const CoreLock lock;
        const CoreDevice* device = find(instance);
        if (device == nullptr) {
            return std::nullopt;
        }
        Listing listed{device->targets.size(), 0};
        for (const CoreTarget& target : device->targets) {
            listed.second += target.luns.size();
        }
        return listed;
    }

    void request(std::size_t adapter)
    {
        std::optional<bool> read;
        m_requesting = adapter;
        {
            const CoreLock lock;
            if (CoreDevice* device = find(adapter); device != nullptr) {
                read = CoreRefreshPort(*device);
            }
        }
        m_requesting.reset();
        if (read && !m_ports[adapter].gone) {
            EXPECT_EQ(*read, !m_step->adapter[adapter].requestUnread);
        }
    }

    /// The instance and the state that a notification tells, if it tells one.
    static std::optional<std::pair<std::size_t, std::uint32_t>> stateIn(const std::string& notification)
    {
        constexpr std::string_view state = ": state ";
        const std::size_t at = notification.find(state);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return std::pair{std::stoul(notification.substr(0, at)),
                         static_cast<std::uint32_t>(std::stoul(notification.substr(at + state.size()), nullptr, 16))};
    }

    /// The last state that the notifications tell of each adapter, if they tell one.
    static std::array<std::optional<std::uint32_t>, adapters> lastStatesIn(const Texts& notifications)
    {
        std::array<std::optional<std::uint32_t>, adapters> last;
        for (const std::string& notification : notifications) {
            if (const auto told = stateIn(notification); told && told->first < adapters) {
                last[told->first] = told->second;
            }
        }
        return last;
    }

    static bool saysDown(std::optional<std::uint32_t> state) { return state && (*state & 0x0001) != 0; }

    static int rebuildsIn(const Texts& notifications)
    {
        return static_cast<int>(std::ranges::count_if(
            notifications, [](const std::string& notification) { return notification.ends_with(": rebuilt"); }));
    }

    std::array<PortSeen, adapters> m_ports;
    bool m_busyFound = false; ///< a scan has found an adapter busy
    Texts m_toldBackUnread;   ///< the notifications that told that a port is back with no read that found it so
    Texts m_toldOthersLink;   ///< the notifications that told a card put in that its port is back

private:
    static constexpr int notScanning = -1;

    static CoreDevice* find(std::size_t instance)
    {
        for (CoreDevice& device : CoreGetDB().devices) {
            if (device.instance == instance) {
                return &device;
            }
        }
        return nullptr;
    }

    void observe(const fabric::Call& call)
    {
        if (m_step == nullptr || !call.port) {
            return;
        }
        // A scan ends with an instance that does not open, the one after the last adapter or a busy one.
        if (call.name == "KVOpenDevice") {
            for (PortSeen& port : m_ports) {
                port.scanReads = notScanning;
            }
        }
        if (*call.port >= adapters) {
            return;
        }
        const std::size_t adapter = *call.port;
        const AdapterStep& step = m_step->adapter[adapter];
        PortSeen& port = m_ports[adapter];
        if (call.name == "KVOpenDevice") {
            port.scanReads = 0;
            port.scanReadFailed = false;
            if ((m_step->busyOpen == adapter && !m_busyFound) || (step.busyAfterClose && port.closed) || step.busy) {
                m_busyFound = port.openFailed = true;
                fail(call);
            } else {
                port.gone = false;
            }
        } else if (port.scanReads != notScanning && !port.scanReadFailed &&
                   ((call.name == "KVGetHbaDeviceNodeProperty" && step.scanRead == ScanRead::node) ||
                    (call.name == "KVGetDiscTargetProperty" && step.scanRead == ScanRead::targets))) {
            port.scanReadFailed = true;
            port.nodeUnread = call.name == "KVGetHbaDeviceNodeProperty";
            // Nor is a newcomer told from the card that left when neither its port nor its node can be read.
            port.newcomer = port.newcomer && !port.nodeUnread;
            fail(call);
        } else if (call.name == "KVGetHbaDeviceNodeProperty" && port.scanReads != notScanning) {
            port.nodeUnread = false;
        } else if (call.name == "KVCloseDevice") {
            port.closed = true;
        } else if (call.name == "KVGetAen") {
            port.readUp |= saysUp(fabric::current().ports[adapter].events);
        } else if (call.name == "KVGetHbaDevicePortProperty") {
            readPort(step, port, call);
        }
        if (step.change != nullptr && call.name == step.change->call && port.state == step.state) {
            port.state = otherThan(port.state);
            change(adapter, port.state, step.changeEvents);
        }
    }

    void readPort(const AdapterStep& step, PortSeen& port, const fabric::Call& call)
    {
        bool fails = false;
        if (m_requesting) {
            fails = step.requestUnread;
        } else if (port.scanReads != notScanning) {
            const int read = ++port.scanReads;
            const bool portRead = step.scanRead == ScanRead::first || step.scanRead == ScanRead::second;
            const ScanRead failing = portRead ? step.scanRead : step.everyScan;
            fails = (failing == ScanRead::first && read == 1) || (failing == ScanRead::second && read == 2);
        } else {
            fails = step.portUnread;
            if (!fails) {
                port.checked = true;
                port.checkedState = port.state;
            }
        }
        if (fails) {
            fail(call);
        } else if (port.state == online) {
            port.readUp = true;
        }
    }

    static void fail(const fabric::Call& call)
    {
        fabric::addScript({.call = call.name, .port = call.port, .times = 1, .status = busy});
    }

    void watch(const std::string& notification)
    {
        const auto told = stateIn(notification);
        if (!told || told->first >= adapters) {
            return;
        }
        PortSeen& port = m_ports[told->first];
        const bool down = saysDown(told->second);
        if (port.toldDown && !down && !port.readUp) {
            m_toldBackUnread.push_back(notification);
        }
        // What a port check or a request tells, as events tell always a change that they report.
        constexpr std::uint32_t reported = 0x1000 | 0x8000;
        if (port.newcomer && !down && (told->second & reported) == 0) {
            m_toldOthersLink.push_back(notification);
        }
        port.newcomer = port.newcomer && !down;
        port.toldDown = down;
        port.readUp = port.readUp && !down;
    }

    const PortStep* m_step = nullptr;
    std::optional<std::size_t> m_requesting; ///< the adapter that a request reads
    std::uint32_t m_renewals = 0;
};

TEST_P(Sequence, TheInventoryFollowsEachPortFromThePollAfterTheOneThatFindsItsState)
{
    PortSteps steps(GetParam());
    PortStep step = steps.first();
    std::string history = "the start: " + step.text() + "\n";
    for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
        m_ports[adapter].state = *step.adapter[adapter].state;
        change(adapter, m_ports[adapter].state, step.adapter[adapter].events);
    }
    during(step, [this] { start(); });
    std::array<std::optional<std::uint32_t>, adapters> told = lastStatesIn(takeNotifications());

    // For each adapter, the first poll that found its port in the state that it has kept since, if one has.
    constexpr int none = -1;
    std::array<int, adapters> foundAt{};
    int quietRebuilds = 0;
    bool settled = false;   ///< a poll of this quiet stretch has made no rebuild
    int sinceAllListed = 2; ///< polls since the last that ended with an adapter missing
    for (int poll = 1; poll <= 100 && !HasFailure(); ++poll) {
        step = steps.next();
        history += "poll " + std::to_string(poll) + ": " + step.text() + "\n";
        for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
            const AdapterStep& drawn = step.adapter[adapter];
            PortSeen& port = m_ports[adapter];
            if (drawn.moved || drawn.replaced) {
                renew(adapter, drawn);
                told[adapter].reset();
                foundAt[adapter] = none;
            }
            if (drawn.state && *drawn.state != port.state) {
                port.state = *drawn.state;
                foundAt[adapter] = none;
            }
            change(adapter, port.state, drawn.events);
        }
        Texts notified;
        support::takeLog(support::coreLog);
        {
            SCOPED_TRACE(history);
            during(step, [this, &step, &notified] {
                for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
                    if (step.adapter[adapter].request) {
                        request(adapter);
                    }
                }
                notified = Polling::poll();
            });
        }
        const std::string log = support::takeLog(support::coreLog);
        for (const std::string& line : support::linesOf(linesWith(log, "DeviceStatePersist"))) {
            history += "    " + line + "\n";
        }
        for (const std::string& notification : notified) {
            history += "    " + notification + "\n";
        }
        history += "    listed:";
        for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
            if (const auto listing = listed(adapter)) {
                history += " adapter " + std::to_string(adapter) + " with " + std::to_string(listing->first) + " and " +
                           std::to_string(listing->second);
            }
        }
        history += "\n";
        SCOPED_TRACE(history);
        EXPECT_THAT(std::exchange(m_toldBackUnread, {}), IsEmpty())
            << "clients hear that a port is back only once a read has found it so";
        EXPECT_THAT(std::exchange(m_toldOthersLink, {}), IsEmpty()) << "no card hears of another's link";
        EXPECT_LE(support::linesOf(linesWith(log, "Cannot find HBA")).size(), adapters)
            << "what is kept of adapters outside the inventory is bounded by their instances";

        const int rebuilds = static_cast<int>(support::linesOf(linesWith(log, "Rebuilding CoreDB - Notifying")).size());
        if (step.quietPoll == 1) {
            quietRebuilds = 0;
            settled = false;
        }
        if (step.quietPoll > 0) {
            // Once settled, a poll rebuilds only for a fabric change that it reads, or for the events and the state of
            // an adapter that was missing; no adapter asks again for a rescan that it has made.
            const bool cause = step.fabricChanges || sinceAllListed < 2;
            EXPECT_TRUE(!settled || rebuilds == 0 || cause)
                << "while nothing changes, a poll that has no cause to rebuild leaves the next without one";
            quietRebuilds += settled || step.fabricChanges ? 0 : rebuilds;
            EXPECT_LE(quietRebuilds, PortSteps::quietRebuilds) << "while nothing changes, the rebuilds are few";
            EXPECT_FALSE(step.quietEnds && rebuilds > 0) << "while nothing changes, the rebuilds come to an end";
            // A scan that finds an adapter again is news too.
            settled = settled || (rebuildsIn(notified) == 0 && sinceAllListed > 0);
        }

        const auto toldNow = lastStatesIn(notified);
        bool blocked = false; ///< an open of an adapter before this one failed
        bool allListed = true;
        for (std::size_t adapter = 0; adapter < adapters; ++adapter) {
            SCOPED_TRACE("adapter " + std::to_string(adapter));
            PortSeen& port = m_ports[adapter];
            blocked = blocked || port.openFailed;
            port.freePolls = blocked ? 0 : port.freePolls + 1;
            allListed = allListed && listed(adapter).has_value();
            if (port.freePolls >= 2) {
                EXPECT_TRUE(listed(adapter).has_value()) << "an adapter that opens is listed within two polls";
            }
            if (port.checked && foundAt[adapter] == none) {
                foundAt[adapter] = poll;
            }
            if (port.state != port.checkedState) {
                foundAt[adapter] = none;
            }
            told[adapter] = toldNow[adapter].has_value() ? toldNow[adapter] : told[adapter];
            if (port.checked && port.checkedState == offline) {
                EXPECT_TRUE(saysDown(toldNow[adapter])) << "a poll that finds the port offline says so";
            }
            if (m_busyFound) {
                continue;
            }
            EXPECT_TRUE(listed(adapter).has_value()) << "an adapter that is not busy is listed";
            if (foundAt[adapter] == none || foundAt[adapter] == poll || port.state == suspended) {
                continue;
            }
            const bool isOnline = port.state == online;
            EXPECT_EQ(listed(adapter), (isOnline ? allOf[adapter] : Listing{0, 0})) << "with all that it sees";
            if (isOnline) {
                EXPECT_FALSE(saysDown(told[adapter]))
                    << "clients that were told that it went down hear that it is back";
            }
        }
        sinceAllListed = allListed ? sinceAllListed + 1 : 0;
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

// A moved cable logs the port in again with another port ID, and a read of the node's names may fail in any scan.
TEST_F(Polling, ACableMovedToAnotherSwitchPortCostsItsEventsRebuildAlone)
{
    start();
    {
        // As after an earlier flap.
        const CoreLock lock;
        device().history = {.lastBatch = 0x0008, .lastChecked = KVPortState::online, .rescans = 2};
    }
    support::takeLog(support::coreLog);
    for (std::uint32_t move = 1; move <= 20; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        fabric::change([move](fabric::Fabric& fabric) {
            fabric.ports[0].portId = 0x030000 + move * 0x100;
            fabric.ports[0].events = {linkDown, linkUp};
            if (move % 5 == 0) {
                fabric.scripts.push_back(
                    {.call = "KVGetHbaDeviceNodeProperty", .port = 0U, .times = 1, .status = busy});
            }
        });
        EXPECT_EQ(poll(), (Texts{"0: state 8008", "0: rebuilt"}));
        EXPECT_THAT(poll(), IsEmpty());
        const CoreLock lock;
        EXPECT_EQ(device().history.rescans, 2) << "what was learned of the port is handed on";
        EXPECT_EQ(device().targets.size(), 1U);
    }
    EXPECT_EQ(linesWith(support::takeLog(support::coreLog), "Cannot find"), "");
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

TEST_P(LossInARebuild, IsLookedForAtEachPollWithoutARebuildUntilItOpens)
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

    std::vector<Texts> polls(5);
    for (Texts& polled : polls) {
        polled = poll();
    }
    EXPECT_EQ(polls, loss.polls);
    const std::string log = support::takeLog(support::coreLog);
    EXPECT_EQ(linesWith(log, "Rebuilding CoreDB - Notifying"),
              "Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change\n");
    EXPECT_EQ(linesWith(log, "Found HBAs"), loss.busyOpens == 0 ? ""
                                                                : "Info: CorePollingLoop:  Found HBAs from instance (" +
                                                                      std::to_string(loss.instance) +
                                                                      ") on - Notifying clients of change\n");
    const CoreLock lock;
    EXPECT_EQ(CoreGetDB().devices.size(), loss.adapters);
}

INSTANTIATE_TEST_SUITE_P(
    , LossInARebuild,
    testing::Values(
        AdapterLoss{"FirstBusyOnce", online, 0, 1, {{"0: state 8010", "0: rebuilt"}, {"0: rebuilt"}, {}, {}, {}}, 2},
        AdapterLoss{"SecondBusyTwice", online, 1, 2, {{"0: state 8010", "0: rebuilt"}, {}, {"0: rebuilt"}, {}, {}}, 2},
        AdapterLoss{"SecondRemoved", online, 1, 0, {{"0: state 8010", "0: rebuilt"}, {}, {}, {}, {}}, 1},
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

TEST_F(Polling, WhatAnAdapterThatIsLookedForHadOutlastsTheRebuildsMeanwhile)
{
    startWithASecondCardDown();
    fabric::addScript({.call = "KVOpenDevice", .port = 1U, .times = 2, .status = busy});
    for (const Texts& rebuilt :
         {Texts{"0: state 8010", "1: state 1001", "0: rebuilt"}, {"0: state 8010", "0: rebuilt"}}) {
        setPort(online, {fabricChange});
        EXPECT_EQ(poll(), rebuilt);
    }
    EXPECT_EQ((std::vector{poll(), poll()}), (std::vector<Texts>{{"0: rebuilt"}, {"1: state 1001"}}))
        << "it still knows that clients were told that its port is down";
}

// An instance is an adapter's place in the library's list, so a card removed moves each card after it to the place
// before. A scan that goes on where it stopped cannot tell that from a card removed.
TEST_F(Polling, ACardMovedToAnotherInstanceWhileItIsLookedForIsFoundThere)
{
    startWithASecondCardDown();
    fabric::change([](fabric::Fabric& fabric) {
        fabric.ports[0].events = {fabricChange};
        fabric.scripts.push_back({.call = "KVOpenDevice", .port = 1U, .times = 1, .status = busy});
    });
    EXPECT_EQ(poll(), (Texts{"0: state 8010", "1: state 1001", "0: rebuilt"}));

    fabric::change([](fabric::Fabric& fabric) { fabric.ports.erase(fabric.ports.begin()); });
    EXPECT_EQ((std::vector{poll(), poll()}), (std::vector<Texts>{{"0: rebuilt"}, {"0: state 1001"}}))
        << "it is found, and still knows that clients were told that its port is down";
    const CoreLock lock;
    ASSERT_EQ(CoreGetDB().devices.size(), 1U);
    EXPECT_EQ(device().portWWN(), (Wwn{0x21, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x02}));
}

// The first card is busy at each open that follows its close, so no rebuild reaches the second, which is removed.
TEST_F(Polling, ACardRemovedWhileItIsLookedForCostsOneRebuild)
{
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2, {makeTarget(2)})); });
    start();
    takeNotifications();
    bool closed = false;
    fabric::observeCalls([&closed](const fabric::Call& call) {
        if (call.name == "KVCloseDevice" && call.port == 0U) {
            closed = true;
        } else if (call.name == "KVOpenDevice" && call.port == 0U && std::exchange(closed, false)) {
            fabric::addScript({.call = call.name, .port = 0U, .times = 1, .status = busy});
        }
    });
    fabric::change([](fabric::Fabric& fabric) { fabric.ports[0].events = {fabricChange}; });
    EXPECT_EQ(poll(), (Texts{"0: state 8010", "0: rebuilt"}));

    fabric::change([](fabric::Fabric& fabric) { fabric.ports.pop_back(); });
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: rebuilt", "0: rebuilt"}, rebuilt, {}, {}}));
    fabric::observeCalls({});
    const CoreLock lock;
    EXPECT_EQ(CoreGetDB().devices.size(), 1U);
}

/// An adapter that is busy at open for 20 polls, from the first scan on or from a rebuild on, among that many cards.
struct BusyStretch {
    const char* name;
    std::size_t cards;
    std::size_t busyAdapter;
    bool fromTheStart;

    friend void PrintTo(const BusyStretch& stretch, std::ostream* out) { *out << stretch.name; }
};

class BusyForLong : public Polling, public testing::WithParamInterface<BusyStretch> {};

TEST_P(BusyForLong, IsListedAtThePollAfterItIsFreeAndCostsNothingMeanwhile)
{
    const BusyStretch& stretch = GetParam();
    if (stretch.cards == 2) {
        fabric::change([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(2, {makeTarget(2)})); });
    }
    bool isBusy = stretch.fromTheStart;
    fabric::observeCalls([&isBusy, &stretch](const fabric::Call& call) {
        if (isBusy && call.name == "KVOpenDevice" && call.port == stretch.busyAdapter) {
            fabric::addScript({.call = call.name, .port = call.port, .times = 1, .status = busy});
        }
    });
    start();
    Texts notified = takeNotifications();
    if (!stretch.fromTheStart) {
        isBusy = true;
        setPort(online, {fabricChange});
    }
    for (int times = 0; times < 20; ++times) {
        std::ranges::copy(poll(), std::back_inserter(notified));
    }
    const Texts whileBusy = stretch.fromTheStart ? Texts{} : Texts{"0: state 8010", "0: rebuilt"};
    EXPECT_EQ(notified, whileBusy) << "no rebuild and no alert while it stays busy";
    EXPECT_THAT(support::takeLog(support::coreLog), Not(HasSubstr("NO** compatible HBAs")));

    isBusy = false;
    EXPECT_EQ(poll(), Texts{"0: rebuilt"});
    EXPECT_THAT(poll(), IsEmpty());
    const CoreLock lock;
    ASSERT_EQ(CoreGetDB().devices.size(), stretch.cards);
    for (const CoreDevice& device : CoreGetDB().devices) {
        EXPECT_EQ(device.targets.size(), 1U) << "adapter " << device.instance;
    }
}

INSTANTIATE_TEST_SUITE_P(, BusyForLong,
                         testing::Values(BusyStretch{"TheOnlyCardFromTheStart", 1, 0, true},
                                         BusyStretch{"TheOnlyCardFromARebuild", 1, 0, false},
                                         BusyStretch{"TheSecondFromTheStart", 2, 1, true},
                                         BusyStretch{"TheSecondFromARebuild", 2, 1, false},
                                         BusyStretch{"TheFirstOfTwoFromARebuild", 2, 0, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Polling, AnAdapterBusyAtTheFirstScanAloneIsListedAtTheFirstPoll)
{
    fabric::addScript({.call = "KVOpenDevice", .port = 0U, .times = 1, .status = busy});
    start();
    EXPECT_THAT(takeNotifications(), ElementsAre("0: rebuilt"));
    EXPECT_EQ(targetCount(), 1U);
}

using Rebuild = CoreTest;

void rebuild()
{
    Scans scans;
    DeviceStatePersist(scans);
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
    constexpr std::optional<std::uint32_t> none;
    const struct {
        const char* name;
        std::optional<std::uint32_t> unreadBefore; ///< the adapter whose port the scan before the rebuild cannot read
        std::optional<std::uint32_t> unreadIn;     ///< and the one whose port the rebuild cannot read
        std::size_t down;
    } cases[] = {
        {"unread before the rebuild", 1U, none, 1},
        {"unread in the rebuild", none, 1U, 1},
        {"two names unread, of two ports", 0U, 1U, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto unread = [](std::optional<std::uint32_t> port) {
            return port ? std::vector<fabric::Script>{{.call = "KVGetHbaDevicePortProperty",
                                                       .port = *port,
                                                       .times = 1,
                                                       .status = busy}}
                        : std::vector<fabric::Script>{};
        };
        scan({.ports = {makePort(1), makePort(2)}, .scripts = unread(row.unreadBefore)});
        device(row.down).state = 0x1001;
        fabric::change([&](fabric::Fabric& fabric) { fabric.scripts = unread(row.unreadIn); });
        rebuild();
        EXPECT_EQ(device(row.down).state, 0x1001U);
        EXPECT_EQ(device(1 - row.down).state, 0U);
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

// A scan that read its port in one state, both before and after its targets, counts no rescan: the port that the
// check finds in the other state changed after it, and is scanned again however often that happens.
TEST_F(Polling, APortThatEveryRebuildFindsInTheOtherStateIsScannedAgainEachTime)
{
    start();
    fabric::observeCalls([](const fabric::Call& call) {
        if (call.name == "KVCloseDevice") {
            setPort(offline);
        }
    });
    const Texts rebuilt{"0: rebuilt"};
    setPort(online, {fabricChange});
    EXPECT_EQ(poll(), (Texts{"0: state 8010", "0: rebuilt"}));
    for (int times = 0; times < 4; ++times) {
        setPort(online);
        EXPECT_EQ(poll(), rebuilt) << "poll " << times;
    }
    fabric::observeCalls({});
    setPort(online);
    poll();
    EXPECT_EQ(targetCount(), 1U) << "the port has been online at every check since";
}

// A rebuild that passes the last adapter without a card has lost it: what it had goes, so a later rebuild neither
// looks for it nor gives it to a card put in at its instance, whether its port could be read or not.
class PortRead : public Polling, public testing::WithParamInterface<bool> {};

TEST_P(PortRead, ACardThatARebuildPassedIsGone)
{
    fabric::Fabric cards{.ports = {makePort(1, {makeTarget(1)}), makePort(2, {makeTarget(2)})}};
    if (!GetParam()) {
        cards.scripts = {{.call = "KVGetHbaDevicePortProperty", .port = 1U, .status = busy}};
    }
    fabric::set(cards);
    start();
    {
        const CoreLock lock;
        device(1).state = 0x1001;
        device(1).history.rescans = AdapterHistory::rescanLimit;
    }
    const auto rebuildAfter = [](const std::function<void(fabric::Fabric&)>& change) {
        support::takeLog(support::coreLog);
        fabric::change([&change](fabric::Fabric& fabric) {
            change(fabric);
            fabric.ports[0].events = {deviceUpdate};
        });
        EXPECT_EQ(poll(), (Texts{"0: state 8010", "0: rebuilt"}));
        return linesWith(support::takeLog(support::coreLog), "Cannot find");
    };
    EXPECT_EQ(rebuildAfter([](fabric::Fabric& fabric) { fabric.ports.pop_back(); }),
              "Debug: DeviceStatePersist: Cannot find HBA - instance (1) to maintain\n");
    EXPECT_EQ(rebuildAfter([](fabric::Fabric&) {}), "");
    EXPECT_EQ(rebuildAfter([](fabric::Fabric& fabric) { fabric.ports.push_back(makePort(3, {makeTarget(3)})); }), "");
    EXPECT_THAT(poll(), IsEmpty()) << "the new card's port was never down";
    const CoreLock lock;
    EXPECT_EQ(device(1).state, 0U);
}

INSTANTIATE_TEST_SUITE_P(, PortRead, testing::Bool(), [](const auto& test) { return test.param ? "Read" : "Unread"; });

// The check right after a rescan that used up the count reads the port in another state.
TEST_P(UnreadAtEveryScan, AChangeThatTheFirstCheckAfterTheLastRescanReadsIsNews)
{
    failEveryScansRead(GetParam());
    start();
    const Texts rebuilt{"0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, rebuilt}));
    setPort(offline);
    EXPECT_EQ(poll(), (Texts{"0: state 0001", "0: rebuilt"}));
    EXPECT_EQ(targetCount(), 0U);
}

// The port keeps its world-wide name for life, and its port ID changes when its cable moves to another switch port.
// Where the name could not be read, the instance tells, unless the node names that were read differ.
TEST_F(Rebuild, ANewRecordTakesTheHistoryOfTheRecordOfTheSamePort)
{
    const fabric::Script portUnread{.call = "KVGetHbaDevicePortProperty", .port = 1U, .times = 1, .status = busy};
    const fabric::Script nodeUnread{.call = "KVGetHbaDeviceNodeProperty", .port = 1U, .times = 1, .status = busy};
    fabric::Port moved = makePort(2);
    moved.portId = 0x030500;
    const struct {
        const char* name;
        std::vector<fabric::Script> before;
        fabric::Port now;
        std::vector<fabric::Script> scripts;
        bool same;
    } cases[] = {
        {"its cable moved", {}, moved, {}, true},
        {"its node unread", {}, makePort(2), {nodeUnread}, true},
        {"its port unread", {}, makePort(2), {portUnread}, true},
        {"its port unread before", {portUnread}, makePort(2), {}, true},
        {"another card", {}, makePort(3), {}, false},
        {"another card whose port is unread", {}, makePort(3), {portUnread}, false},
        {"another card after one whose port was unread", {portUnread}, makePort(3), {}, false},
        {"another card after one whose node was unread", {nodeUnread}, makePort(3), {}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        scan({.ports = {makePort(1), makePort(2)}, .scripts = row.before});
        device(1).state = 0x1001;
        device(1).history.rescans = 2;
        fabric::set({.ports = {makePort(1), row.now}, .scripts = row.scripts});
        rebuild();
        EXPECT_EQ(device(1).state, row.same ? 0x1001U : 0U);
        EXPECT_EQ(device(1).history.rescans, row.same ? 2 : 0);
        EXPECT_EQ(device(0).history.rescans, 0) << "each record takes one history";
    }
}

} // namespace

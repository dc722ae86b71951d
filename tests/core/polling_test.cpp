#include "core/polling.h"

#include "core/adapter_models.h"
#include "core/events.h"
#include "core/notification.h"
#include "core/oss.h"
#include "core_fixture.h"
#include "support/bounded_wait.h"

#include <windows.h>

#include <algorithm>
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

/// Makes one of the two reads of the first port in each scan fail: 1 the first, 2 the second.
void failEveryScansRead(int read)
{
    fabric::observeCalls([read, readsOfTheScan = -1](const fabric::Call& call) mutable {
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
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll(), poll()}), (std::vector<Texts>{rebuilt, rebuilt, {}, {}, {}}));
    EXPECT_EQ(targetCount(), 1U);

    setPort(offline);
    const Texts down{"0: state 1001"};
    const Texts downRebuilt{"0: state 1001", "0: rebuilt"};
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: state 0001", "0: rebuilt"}, downRebuilt, downRebuilt, downRebuilt, down, down}));
    EXPECT_EQ(targetCount(), 0U);

    // An event is a change too, though it asks for no rebuild of its own.
    setPort(offline, {loopInitialised});
    EXPECT_EQ((std::vector{poll(), poll(), poll(), poll()}),
              (std::vector<Texts>{{"0: state 8004", "0: state 0005", "0: rebuilt"}, downRebuilt, downRebuilt, down}));
}

INSTANTIATE_TEST_SUITE_P(, UnreadAtEveryScan, testing::Values(1, 2),
                         [](const auto& test) { return test.param == 1 ? "FirstRead" : "SecondRead"; });

/// Where a rebuild finds the port changed: before it opens the adapter again, between the port's state and its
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

/// What happens to the first port ahead of a poll, and during its rebuild if it makes one.
struct PortStep {
    std::uint8_t state = online;
    std::vector<std::uint32_t> events;
    bool request = false;
    bool portUnread = false; ///< the port check cannot read the port's state
    bool busyOpen = false;   ///< a rebuild cannot open the adapter, once
    const Moment* change = nullptr;
    std::vector<std::uint32_t> changeEvents;

    std::string text() const
    {
        std::string text = nameOf(state);
        for (const std::uint32_t event : events) {
            text += ", event " + std::to_string(event);
        }
        text += request ? ", a request" : "";
        text += portUnread ? ", the port check cannot read it" : "";
        text += busyOpen ? ", a rebuild finds the adapter busy" : "";
        if (change != nullptr) {
            text += ", a rebuild finds it " + nameOf(otherThan(state)) + " " + change->name;
            text += changeEvents.empty() ? "" : " with its event";
        }
        return text;
    }
};

/// Steps drawn at random from a seed, the same on every platform.
class PortSteps {
public:
    explicit PortSteps(std::uint32_t seed) : m_random(seed) {}

    /// As the start may see them: before the first scan, and during it.
    PortStep first()
    {
        PortStep step = next();
        step.request = step.portUnread = step.busyOpen = false;
        if (step.change == beforeTheScan) {
            step.change = nullptr;
        }
        return step;
    }

    PortStep next()
    {
        constexpr std::uint32_t lipReset = 4;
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
        step.portUnread = chance(10);
        // Busy for a moment: the retries give up on an adapter that stays busy for four rebuilds.
        step.busyOpen = !m_wasBusy && chance(10);
        m_wasBusy = step.busyOpen;
        if (chance(40)) {
            step.change = &moments[draw(std::size(moments))];
            if (chance(50)) {
                step.changeEvents = {step.state == online ? linkDown : linkUp};
            }
        }
        return step;
    }

private:
    // Drawn without a distribution of the standard library, whose results differ between implementations.
    std::uint32_t draw(std::size_t bound) { return static_cast<std::uint32_t>(m_random() % bound); }
    bool chance(std::uint32_t percent) { return draw(100) < percent; }

    std::minstd_rand m_random;
    bool m_wasBusy = false;
};

/// The port's state at the polls and during the rebuilds, with events, requests and a busy adapter, drawn from a seed.
class Sequence : public Polling, public testing::WithParamInterface<std::uint32_t> {
protected:
    static constexpr std::size_t targets = 2;
    static constexpr std::size_t luns = 3;

    Sequence()
    {
        fabric::Port port = makePort(1, {makeTarget(1), makeTarget(2)});
        port.targets[1].luns[0].count = 2;
        fabric::set({.ports = {port}});
    }

    /// Runs `run`, a poll or the start, with the change that `step` makes during a scan. True if it scanned.
    bool scanning(const PortStep& step, const std::function<void()>& run)
    {
        bool scanned = false;
        fabric::observeCalls([this, &step, &scanned](const fabric::Call& call) {
            scanned |= call.name == "KVOpenDevice";
            if (step.change != nullptr && call.name == step.change->call && m_state == step.state) {
                m_state = otherThan(step.state);
                change(m_state, step.changeEvents);
            }
        });
        run();
        fabric::observeCalls({});
        return scanned;
    }

    /// Events queue up until a poll reads them.
    static void change(std::uint8_t state, const std::vector<std::uint32_t>& events)
    {
        fabric::change([&](fabric::Fabric& fabric) {
            fabric.ports[0].state = state;
            fabric.ports[0].events.insert(fabric.ports[0].events.end(), events.begin(), events.end());
        });
    }

    /// The targets and the logical units listed for the port; none without the adapter.
    static std::pair<std::size_t, std::size_t> listed()
    {
        const CoreLock lock;
        std::pair<std::size_t, std::size_t> listed;
        for (const CoreDevice& device : CoreGetDB().devices) {
            listed.first += device.targets.size();
            for (const CoreTarget& target : device.targets) {
                listed.second += target.luns.size();
            }
        }
        return listed;
    }

    static bool adapterListed()
    {
        const CoreLock lock;
        return !CoreGetDB().devices.empty();
    }

    /// The last state that the notifications tell, if they tell one.
    static std::optional<std::uint32_t> lastStateIn(const Texts& notifications)
    {
        constexpr std::string_view state = "0: state ";
        const auto last = std::ranges::find_if(notifications.rbegin(), notifications.rend(),
                                               [&state](const std::string& text) { return text.starts_with(state); });
        if (last == notifications.rend()) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(std::stoul(last->substr(state.size()), nullptr, 16));
    }

    static bool saysDown(std::optional<std::uint32_t> state) { return state && (*state & 0x0001) != 0; }

    std::uint8_t m_state = online; ///< the port's, as the test has set it
};

TEST_P(Sequence, TheInventoryFollowsThePortFromThePollAfterTheOneThatFindsItsState)
{
    PortSteps steps(GetParam());
    PortStep step = steps.first();
    std::string history = "the start: " + step.text() + "\n";
    m_state = step.state;
    change(step.state, step.events);
    scanning(step, [this] { start(); });
    Texts notified = takeNotifications();
    std::optional<std::uint32_t> told = lastStateIn(notified);

    // The first poll that found the port in the state that it has kept since, if one has.
    constexpr int none = -1;
    int foundAt = 0;
    for (int poll = 1; poll <= 40 && !HasFailure(); ++poll) {
        step = steps.next();
        history += "poll " + std::to_string(poll) + ": " + step.text() + "\n";
        SCOPED_TRACE(history);
        if (step.state != m_state) {
            m_state = step.state;
            foundAt = none;
        }
        change(step.state, step.events);
        const bool present = adapterListed();
        const bool checked = present && !step.portUnread;
        if (present && step.request) {
            request();
        }
        if (step.portUnread) {
            fabric::addScript({.call = "KVGetHbaDevicePortProperty", .port = 0U, .times = 1, .status = busy});
        }
        if (step.busyOpen) {
            fabric::addScript({.call = "KVOpenDevice", .port = 0U, .times = 1, .status = busy});
        }

        const std::uint8_t checkedState = m_state;
        const bool scanned = scanning(step, [&notified] { notified = Polling::poll(); });
        fabric::change([](fabric::Fabric& fabric) { fabric.scripts.clear(); });
        if (checked && foundAt == none) {
            foundAt = poll;
        }
        if (m_state != checkedState) {
            foundAt = none;
        }
        const std::optional<std::uint32_t> toldNow = lastStateIn(notified);
        told = toldNow.has_value() ? toldNow : told;
        for (const std::string& notification : notified) {
            history += "    " + notification + "\n";
        }

        if (checked && checkedState == offline) {
            EXPECT_TRUE(saysDown(toldNow)) << "a poll that finds the port offline says so";
        }
        if (foundAt == none || foundAt == poll || (step.busyOpen && scanned) || m_state == suspended) {
            continue;
        }
        const bool isOnline = m_state == online;
        EXPECT_EQ(listed(), std::make_pair(isOnline ? targets : 0, isOnline ? luns : 0));
        if (isOnline) {
            EXPECT_FALSE(saysDown(told)) << "clients that were told that it went down hear that it is back";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Sequence, testing::Range(1U, 25U));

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

// Stops at bad moments, and starts after them. None may leave anything behind.
#include "lifecycle.h"

#include <algorithm>
#include <atomic>

using namespace lifecycle;
using namespace support;
using namespace testing;

namespace {

/// Each test runs with the library kept loaded between two lives, and with it unloaded.
class Restart : public TestWithParam<bool> {
protected:
    /// The runtimes, the test framework, the server and the console keep what they make when first used: on Windows a
    /// lock holds handles from then on, and GoogleTest watches each thread that traces with a thread of its own; the
    /// thread sanitizer starts a thread along with the first. So what a stop leaves is measured against the process
    /// after a first life.
    Restart()
    {
        enableFabricScan();
        {
            SCOPED_TRACE("the first life");
            start();
            stop();
        }
        m_afterFirstLife = ProcessState::now();
    }

    void start()
    {
        if (!m_server) {
            m_server = makeServer();
        }
        m_server->subscribe();
        advance({});
    }

    void stop()
    {
        m_server->stop();
        if (const bool unload = GetParam(); unload) {
            m_server.reset();
        }
        expectCtrlCGoesStraightToTheServer(m_console);
    }

    void stopAndExpectNothingLeft()
    {
        stop();
        EXPECT_EQ(isLoaded(providerUnderTest()), m_server != nullptr);
        expectNothingOpen();
        // CTRL-C ran on a thread of its own, which must be gone as well.
        expectSameAs(m_afterFirstLife);
    }

    Sandbox m_sandbox;
    ServerConsole m_console;
    std::unique_ptr<standin::Server> m_server;

private:
    ProcessState m_afterFirstLife;
};

INSTANTIATE_TEST_SUITE_P(, Restart, Bool(), [](const auto& test) { return test.param ? "Unloaded" : "KeptLoaded"; });

TEST_P(Restart, EveryLifeIsLikeTheFirst)
{
    // A model that the list lacks makes the log show what the last one called for.
    fabric::change([](fabric::Fabric& model) { model.ports[0].subsystemDeviceId = 0x9999; });

    std::vector<std::string> firstLog;
    for (int life = 0; life < 10 && !HasFailure(); ++life) {
        support::nextStep();
        announceNewDevice();
        start();
        EXPECT_THAT(coreLogLines(), Not(Contains(rebuildLine))) << "the first poll only drains old events";
        announceNewDevice();
        pollOnce();
        EXPECT_THAT(coreLogLines(), Contains(rebuildLine));
        enumerateEveryClass(*m_server);
        stopAndExpectNothingLeft();

        // Sorted, since the first poll runs alongside the rest of the start.
        auto log = coreLogLines();
        std::ranges::sort(log);
        if (life == 0) {
            firstLog = log;
        }
        EXPECT_EQ(log, firstLog);
    }
}

TEST_P(Restart, AStopWaitsForTheLibraryCallThatARebuildIsIn)
{
    for (const std::string call : {"KVCloseDevice", "KVOpenDevice", "KVSendScsiReadCapacityCmdFC", "KVEnableAen",
                                   "HBA_SendCTPassThru/AttachedPorts", "vsw_IPConnect"}) {
        SCOPED_TRACE(call);
        start();
        std::atomic<bool> entered = false;
        std::atomic<bool> left = false;
        fabric::observeCalls([&](const fabric::Call& made) {
            if (made.name == call && !entered.exchange(true)) {
                EXPECT_TRUE(eventually([] { return Value(readFile(coreLog), HasSubstr("Shutting Down...")); }));
                EXPECT_THAT(readFile(coreLog), Not(HasSubstr("Deallocating")));
                left = true;
            }
        });
        announceNewDevice();
        win32::skipPauses(std::chrono::seconds(3));
        EXPECT_TRUE(eventually([&entered] { return entered.load(); }));

        stopAndExpectNothingLeft();
        EXPECT_TRUE(left);
        fabric::observeCalls({});
    }
}

TEST_P(Restart, AStopEndsTheRetriesOfABusyTarget)
{
    constexpr std::uint32_t deviceBusy = 0x20000067;
    for (const char* call : {"KVSendScsiPassThruFC/TestUnitReady", "KVSendScsiReportLunsCmdFC"}) {
        SCOPED_TRACE(call);
        start();
        EXPECT_THAT(m_server->enumerateInstanceNames("Varnel_FC_StorageExtent"), SizeIs(5));
        fabric::addScript({.call = call, .port = 1, .status = deviceBusy});
        announceNewDevice();
        pollOnce();
        ASSERT_THAT(coreLogLines().back(), EndsWith("(Zzz)..."));

        // The clock stands still from here on.
        fabric::recordCalls();
        stopAndExpectNothingLeft();
        EXPECT_THAT(fabric::calls(),
                    Each(Field(&fabric::Call::name, AnyOf("KVDisableAen", "KVCloseDevice", "HBA_FreeLibrary"))));
        fabric::change([](fabric::Fabric& model) { model.scripts.clear(); });
    }
}

} // namespace

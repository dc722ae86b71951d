#include "lifecycle.h"

using namespace lifecycle;
using namespace support;
using namespace testing;

namespace {

using Sweep = ProviderTest;

/// The example, with all that it takes for the provider to make every call there is.
fabric::Fabric demandingFabric()
{
    fabric::Fabric model = fabric::current();
    model.ports[0].failover = fabric::Failover::lun;
    model.ports[1].features = {{fabric::Feature::targetBinding, 0}};
    model.failoverParameters.fill(1);
    return model;
}

TEST_F(Sweep, TheProviderSurvivesTheFailureOfEachLibraryCall)
{
    constexpr std::uint32_t failure = 1;
    const fabric::Fabric healthy = demandingFabric();
    enableFabricScan();
    const auto live = [this] {
        standardOutputOf([this] {
            start();
            announceNewDevice();
            pollOnce();
        });
        enumerateEveryClass(server());
        unload();
    };

    // What the runtimes, the test framework, the server and the stand-ins make when first used, they keep (see
    // restart_test.cpp), such as two semaphores on Windows and the thread sanitizer's own thread. So a life with
    // nothing failed comes first.
    {
        SCOPED_TRACE("a life with no call failed");
        fabric::set(healthy);
        live();
    }
    for (const std::string_view call : fabric::callNames()) {
        nextStep();
        SCOPED_TRACE(call);
        fabric::set(healthy);
        fabric::addScript({.call = std::string(call), .status = failure});
        fabric::recordCalls();
        // The stop's own checks see the device libraries' handles and the Windows objects. Files, sockets and
        // threads are the process's, and each life is measured against the process just before it, so that what an
        // error path leaves open is charged to its call alone.
        const ProcessState before = ProcessState::now();

        live();

        EXPECT_THAT(fabric::calls(call), Not(IsEmpty())) << "it was never made";
        EXPECT_THAT(readFile(coreLog), AllOf(Not(HasSubstr("Interrupted by an exception")),
                                             EndsWith("Finished cleaning up resources...\n")));
        expectSameAs(before);
    }
}

} // namespace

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

    for (const std::string_view call : fabric::callNames()) {
        SCOPED_TRACE(call);
        fabric::set(healthy);
        fabric::addScript({.call = std::string(call), .status = failure});
        fabric::recordCalls();

        standardOutputOf([this] {
            start();
            announceNewDevice();
            pollOnce();
        });
        enumerateEveryClass(server());
        unload();

        EXPECT_THAT(fabric::calls(call), Not(IsEmpty())) << "it was never made";
        EXPECT_THAT(readFile(coreLog), AllOf(Not(HasSubstr("Interrupted by an exception")),
                                             EndsWith("Finished cleaning up resources...\n")));
    }
}

} // namespace

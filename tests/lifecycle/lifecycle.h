// What the tests of this folder share.
#pragma once

#include "support/eventually.h"
#include "support/process_state.h"
#include "support/provider_test.h"
#include "support/server_console.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace lifecycle {

inline constexpr const char* switchFile = "localvarnelhbasmis.properties";
inline constexpr const char* rebuildLine = "Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change";
inline constexpr const char* ctrlCLine = "Debug: CTRL-C triggered - Shutting Down...";

inline std::vector<std::string> coreLogLines()
{
    return support::linesOf(support::readFile(support::coreLog));
}

/// Of the example's five extents, the first port sees two.
inline void setFirstPort(std::uint8_t state)
{
    fabric::change([state](fabric::Fabric& model) { model.ports[0].state = state; });
}

/// Has the next poll rebuild the inventory.
inline void announceNewDevice()
{
    constexpr std::uint32_t deviceUpdate = 6;
    fabric::change([](fabric::Fabric& model) { model.ports[0].events = {deviceUpdate}; });
}

/// Turns the fabric scan on, with the secret that the example's switch asks for.
inline void enableFabricScan()
{
    support::writeFile("agent.properties", "node.agent.polling.interval=2\n"
                                           "node.agent.fabric.scanning.enable=1\n"
                                           "node.agent.fabric.switch.secret.file=switch.secret\n");
    support::writeFile("switch.secret", std::to_string(std::random_device()()) + "\n");
    std::filesystem::permissions("switch.secret", std::filesystem::perms::owner_all);
}

inline void enumerateEveryClass(standin::Server& server)
{
    for (const auto* served : server.repository().served(standin::ProviderType::instance)) {
        server.enumerateInstances(served->name);
    }
}

/// Once the provider has stopped, a CTRL-C reaches the server's own handler and no handler of the provider's, whose
/// library may be gone.
inline void expectCtrlCGoesStraightToTheServer(support::ServerConsole& console)
{
    const auto logged = [] { return std::ranges::count(coreLogLines(), ctrlCLine); };
    const auto loggedBefore = logged();
    const int reached = console.interruptsReached();
    console.pressCtrlC();
    EXPECT_TRUE(support::eventually([&] { return console.interruptsReached() != reached; }));
    EXPECT_EQ(console.interruptsReached(), reached + 1);
    EXPECT_EQ(logged(), loggedBefore) << "a handler of the provider's is left";
}

} // namespace lifecycle

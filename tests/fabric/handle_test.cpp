#include "devlib/vswdll.h"
#include "fabric_fixture.h"
#include "support/bounded_wait.h"

#include <random>

namespace {

using fabric::OpenHandles;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

using FabricHandles = FabricFixture;

TEST_F(FabricHandles, AreCountedAndTheirMisuseIsKept)
{
    fabric::set({.ports = {{.portWWN = 1}, {.portWWN = 2, .asyncEvents = false}, {.portWWN = 3, .supported = false}}});
    const KVHandle first = openDevice(0);
    const KVHandle second = openDevice(1);
    KVHandle none = 0;
    EXPECT_EQ(KVOpenDevice(2, &none), KV_ADAPTER_NOT_SUPPORTED);
    EXPECT_EQ(KVEnableAen(first), KV_OK);
    EXPECT_NE(KVEnableAen(second), KV_OK);
    EXPECT_EQ(fabric::openHandles(), (OpenHandles{.devices = 2, .devicesWithEvents = 1}));

    EXPECT_EQ(KVCloseDevice(first), KV_OK);
    const KVHandle again = openDevice(0);
    EXPECT_THAT(fabric::misuses(), IsEmpty());
    EXPECT_NE(KVCloseDevice(first), KV_OK);
    EXPECT_NE(KVEnableAen(first), KV_OK);
    EXPECT_NE(vsw_Disconnect(again), 0U);
    EXPECT_THAT(fabric::misuses(),
                ElementsAre(StartsWith("KVCloseDevice"), StartsWith("KVEnableAen"), StartsWith("vsw_Disconnect")));

    fabric::addScript({.call = "KVCloseDevice", .status = KV_DEVICE_BUSY});
    EXPECT_EQ(KVCloseDevice(second), KV_DEVICE_BUSY);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.devices = 1});
}

TEST_F(FabricHandles, FollowTheirPortsWhenOneIsRemoved)
{
    fabric::set({.ports = {{.portWWN = 1}, {.portWWN = 2}}});
    const KVHandle removed = openDevice(0);
    const KVHandle kept = openDevice(1);
    fabric::change([](fabric::Fabric& model) { model.ports.erase(model.ports.begin()); });

    EXPECT_EQ(portProperty(kept).portWWN.back(), 2);
    EXPECT_NE(KVEnableAen(removed), KV_OK);
    EXPECT_EQ(KVCloseDevice(removed), KV_OK);
    EXPECT_THAT(fabric::misuses(), IsEmpty());
}

TEST_F(FabricHandles, StayDistinctAmongThreadsAndWhenTheirValuesComeRound)
{
    fabric::set({.ports = {{.portWWN = 1}}});
    const KVHandle held = openDevice(0);
    const auto churn = [&] {
        for (int i = 0; i < 0x8100; ++i) {
            const KVHandle handle = openDevice(0);
            ASSERT_NE(handle, held);
            ASSERT_LE(handle, 0xFFFFU);
            ASSERT_EQ(KVCloseDevice(handle), KV_OK);
        }
    };
    support::Task<void> other("the other thread's handles", churn);
    churn();
    other.get();
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.devices = 1});
}

TEST_F(FabricHandles, ASwitchConnectsOnlyItsUserWithItsSecret)
{
    const std::string secret = std::to_string(std::random_device{}());
    fabric::set(
        {.switches = {{.name = 7, .managementAddresses = {"http://192.0.2.10"}, .secretFile = "s", .beacon = 1}}});
    VswConnection connection = 0;
    EXPECT_NE(vsw_IPConnect("192.0.2.10", "admin", "", &connection), 0U) << "it has no secret yet";

    replaceFile("s", secret + "\nmore\n");
    EXPECT_NE(vsw_IPConnect("2.10", "admin", secret.c_str(), &connection), 0U);
    EXPECT_NE(vsw_IPConnect("192.0.2.10", "guest", secret.c_str(), &connection), 0U);
    EXPECT_NE(vsw_IPConnect("192.0.2.10", "admin", (secret + "0").c_str(), &connection), 0U);
    ASSERT_EQ(vsw_IPConnect("192.0.2.10", "admin", secret.c_str(), &connection), 0U);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.switchConnections = 1});

    std::uint32_t beacon = 0;
    EXPECT_EQ(vsw_swSwitchGetBeacon(connection, &beacon), 0U);
    EXPECT_EQ(beacon, VSW_BEACON_ON);
    EXPECT_EQ(vsw_Disconnect(connection), 0U);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{});
}

} // namespace

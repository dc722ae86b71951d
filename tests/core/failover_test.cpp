/*
 * Checks how path changes, failover data and one system parameter are handled for adapters of a
 * simulated fabric. Each test builds ports, scans them, and then polls the paths, reads the merged
 * data or restores the parameter. A poll is judged against what the scan and earlier polls saw, so
 * the order of these steps decides what is announced.
 */
#include "core/failover.h"

#include "core_fixture.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;

using Failover = CoreTest;

fabric::Port withLunFailover(std::vector<fabric::Target> targets)
{
    fabric::Port port = makePort(1, std::move(targets));
    port.failover = fabric::Failover::lun;
    return port;
}

// Each row gives what the scan sees, what the first poll sees, and whether the return to `here` is
// then announced. In the row {here, elsewhere, 0x00} the first poll finds the path gone and stays
// silent, yet the next one reports its return.
TEST_F(Failover, APathIsAnnouncedWhenItComesToItsTarget)
{
    constexpr std::uint64_t otherPort = 0x5000AABB00000012;
    const fabric::Lun here{.number = 12};
    const fabric::Lun elsewhere{.number = 12, .currentPath = otherPort};
    const fabric::Lun otherAdapter{.number = 12, .ownPath = false};
    const fabric::Lun neither{.number = 12, .currentPath = otherPort, .ownPath = false};
    const struct {
        fabric::Lun atScan;
        fabric::Lun inBetween;
        std::uint8_t flags;
        bool announced;
    } cases[] = {
        {here, here, 0x00, false},
        {elsewhere, elsewhere, 0x00, true},
        {here, elsewhere, 0x00, true},
        {here, otherAdapter, 0x00, true},
        {otherAdapter, elsewhere, 0x10, true},
        {here, otherAdapter, 0x10, true},
        // An answer for one port says nothing of paths to others.
        {here, elsewhere, 0x10, false},
        {here, neither, 0x10, false},
    };
    const std::string path = "50-00-aa-bb-00-00-00-10,50-00-aa-bb-00-00-00-11,12,1";
    const auto pollWith = [this](const fabric::Lun& lun) {
        // The port under test is scanned second, so it has index 1 here and instance 1 in the
        // notification.
        fabric::change([&](fabric::Fabric& fabric) { fabric.ports[1].targets[0].luns = {lun}; });
        return logOf(CoreHandleLunPathChange);
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        fabric::Port port = withLunFailover({makeTarget(1)});
        port.targets[0].flags = row.flags;
        port.targets[0].luns = {row.atScan};
        scan({.ports = {makePort(2, {makeTarget(2)}), port}});

        EXPECT_EQ(pollWith(row.inBetween), "");
        EXPECT_EQ(pollWith(here),
                  row.announced ? "Debug: CoreHandleLunPathChange: Updating path " + path + " to clients...\n" : "");
        EXPECT_EQ(pollWith(here), "");
        EXPECT_EQ(takeNotifications(), row.announced ? Texts{"1: path " + path} : Texts{});

        // With flags 0x00 the target is asked about by its node name, which ends in 0x10, and
        // otherwise by its port name, which ends in 0x11.
        const fabric::Bytes byNode{1, 1, 0, 0x50, 0, 0xAA, 0xBB, 0, 0, 0, 0x10, 0, 0};
        const fabric::Bytes byPort{1, 2, 0, 0x50, 0, 0xAA, 0xBB, 0, 0, 0, 0x11, 0, 0};
        EXPECT_THAT(fabric::calls("IKVFoGetPaths"),
                    testing::Each(testing::Field(&fabric::Call::request, row.flags == 0 ? byNode : byPort)));
    }
}

TEST_F(Failover, OnlyReadyTargetsAreAskedForPathsAndAFailureIsLogged)
{
    const std::string failure =
        "Unable to query target (50-00-aa-bb-00-00-00-20) for path information (0x20000067) (Device busy)\n";
    // The first target uses up the single readiness failure, so the failing path query is logged
    // for the second target alone. The later poll logs one line too, although the script no longer
    // stops the first target.
    const std::string log = scan({.ports = {withLunFailover({makeTarget(1), makeTarget(2)})},
                                  .scripts = {{.call = testUnitReady, .times = 1, .status = invalidParameter},
                                              {.call = "IKVFoGetPaths", .status = busy}}});
    EXPECT_EQ(linesWith(log, "path information"), "Info: IKVFoGetPaths: " + failure);
    EXPECT_EQ(logOf(CoreHandleLunPathChange), "Info: " + failure);
    EXPECT_THAT(takeNotifications(), IsEmpty());
}

TEST_F(Failover, DataIsMergedIntoKnownTargetsWhateverItsCountClaims)
{
    fabric::Port port = makePort(1, {makeTarget(1), makeTarget(2)});
    // Listed for failover alone, this target is missing from the inventory, so data for it is only
    // logged and the other target gets index 0.
    port.targets[0].lists = {fabric::TargetList::failover};
    port.targets[1].luns = {{.number = 255, .failoverByte = 0x42}};
    // Two bytes at offset 2 make the count 0xFFFF, or 65535, yet the log below ends at entry 255.
    const std::vector<fabric::Patch> hugeCount{{2, {0xFF, 0xFF}}};
    const std::string log = scan({.ports = {port},
                                  .scripts = {{.call = "IKVFoGetLunData", .answer = hugeCount},
                                              {.call = "IKVFoGetTargetData", .answer = hugeCount}}});

    EXPECT_EQ(device().targets.at(0).luns.at(0).failoverLunByte, 0x42);
    const std::string unknown = "Info: Unable to find target (50-00-aa-bb-00-00-00-11) for ";
    EXPECT_THAT(log, HasSubstr("Iter 0 of 65535\n" + unknown + "lun data\n"));
    EXPECT_THAT(
        log,
        HasSubstr("Debug: RetrieveLunDataForTargets:: Invalid LUN data entry (Entry 255: 00-00-00-00-00-00-00-00)\n" +
                  unknown + "target data\n"));
    EXPECT_EQ(FieldText(Bytes(fabric::calls("IKVFoGetLunData").at(0).request).subspan(16)), port.model);

    EXPECT_THAT(scan({.ports = {port}, .scripts = {{.call = "IKVFoGetLunData", .status = busy}}}),
                HasSubstr("Warning: RetrieveLunDataForTargets: Unable to get lun data (0x20000067) (Device busy)\n" +
                          unknown + "target data\n"));
}

TEST_F(Failover, TheThirdSystemParameterIsKeptAtZero)
{
    using enum fabric::Failover;
    // The first adapter's mode decides alone: with none, no call is made although the second
    // adapter uses LUN failover. Otherwise one call reads the parameters and another writes them
    // only if the third is not yet zero, so a 2 costs two calls and a 0 costs one.
    const struct {
        fabric::Failover firstAdapter;
        std::uint32_t before;
        std::string failing;
        std::uint32_t after;
        std::size_t calls;
        std::string log;
    } cases[] = {
        {none, 2, "", 2, 0},
        {target, 2, "", 0, 2},
        {lun, 2, "", 0, 2},
        {lun, 0, "", 0, 1},
        {lun, 2, "IKVFoGetSysParams", 2, 1,
         "Info: IKVFoGetSysParams: Unable to query system paramters (0x20000067) (Device busy)\n"},
        {lun, 2, "IKVFoSetSysParams", 2, 2,
         "Error: IKVFoSetSysParams: Unable to update system paramters (0x20000067) (Device busy)\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        fabric::Port first = makePort(2);
        first.failover = row.firstAdapter;
        scan({.ports = {first, withLunFailover({})}, .failoverParameters = {7, 8, row.before, 9}});
        if (!row.failing.empty()) {
            fabric::addScript({.call = row.failing, .status = busy});
        }
        fabric::recordCalls();
        EXPECT_EQ(logOf(CoreRestoreFailoverSysParam), row.log);
        // All 16 values are compared, so the write must carry 7, 8, 9 and the zeros after them
        // along unchanged.
        EXPECT_EQ(fabric::current().failoverParameters, (std::array<std::uint32_t, 16>{7, 8, row.after, 9}));
        EXPECT_EQ(fabric::calls().size(), row.calls);
    }
}

} // namespace

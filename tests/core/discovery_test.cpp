/*
 * Scans simulated fabrics and checks which adapters the inventory keeps, what is logged and which
 * library calls are made. Each test describes ports, targets and scripted failures, passes them to
 * `scan`, and then reads the log, the recorded calls or the devices. The expected texts are
 * compared exactly, so a change in the wording or order of the core's messages or calls shows
 * here. The last tests cover the release of the inventory and the memory helpers.
 */
#include "core/memory.h"

#include "core_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Discovery : public CoreTest {
protected:
    // An instance is the adapter's position in the fabric, counted from 0, so gaps show which ones
    // were left out.
    static std::vector<std::uint32_t> instances()
    {
        std::vector<std::uint32_t> found;
        for (const CoreDevice& adapter : CoreGetDB().devices) {
            found.push_back(adapter.instance);
        }
        return found;
    }
};

TEST_F(Discovery, TheWholeLogAndEveryCallOfASmallScan)
{
    // The port covers several ways through the scan at once: the first target has a disk as LUN 0
    // and a tape as LUN 3, and the second appears only in the fabric's list, so it is added as
    // unconfigured and its LUNs are not queried.
    fabric::Port port = makePort(1, {makeTarget(1), makeTarget(2)});
    port.failover = fabric::Failover::lun;
    port.targets[0].luns.push_back({.number = 3, .deviceType = 1});
    port.targets[1].lists = {fabric::TargetList::fabric};

    EXPECT_EQ(scan({.ports = {port}}), R"(Info: Found Varnel HBA - instance (0)
Info: HBA has Lun-Level failover capabilities...
Debug: Target returns [Attention] 0x0...(Success)
Info: CheckLunReady: LUN 0 passed CheckLunReady test...
Debug: After issuing CheckLunReady...

Debug: Passed check SCSI_IsPeripheralConnected...

Debug: Coming inside validation for disk-type lun...

Debug: Coming inside the else condition to exit the retry loop...

Debug: About to create new LUN object...

Info: Adding Lun (0) [Direct Access -- (60-00-00-00-50-00-aa-bb-00-00-00-10-00-00-00-00) (1023 MB)]
Info: CheckLunReady: LUN 3 passed CheckLunReady test...
Debug: After issuing CheckLunReady...

Debug: Passed check SCSI_IsPeripheralConnected...

Debug: Coming inside validation for non-disk lun...

Info: Adding Lun (3) [Sequential Access]
Info: Adding Target (0) [Port=(50-00-aa-bb-00-00-00-11)]
Debug: Querying **Known/Visible/Hidden** port-summary devices (Mode = 0x7)
Debug: Querying **Fabric** port-summary devices (Mode = 0x8)
Debug: Port-summary target (50-00-aa-bb-00-00-00-21) - UNCONFIGURED
Info: Adding port-summary recognized target [Port=(50-00-aa-bb-00-00-00-21)]
Debug: Querying **Loop** port-summary devices (Mode = 0x10)
Debug: Query of **Loop** port-summary yields none - skipping...
Debug: RetrieveLunDataForTargets: Enter
Debug: RetrieveLunDataForTargets:: Copying Device WWN to foHbaData (20-00-00-aa-bb-cc-dd-01 21-00-00-aa-bb-cc-dd-01)
Debug: RetrieveLunDataForTargets:: Total Entry Count from FoLunDataList (1)
Debug: RetrieveLunDataForTargets:: Iter 0 of 1
)");

    std::string calls;
    for (const fabric::Call& call : fabric::calls()) {
        // The LUN, the mode and the size of the answer's buffer are written only where the call
        // has them.
        calls += call.name + (call.lun ? " LUN " + std::to_string(*call.lun) : "") +
                 (call.mode ? " mode " + std::to_string(*call.mode) : "") +
                 (call.answerSize > 0 ? " into " + std::to_string(call.answerSize) : "") + "\n";
    }
    // Modes 7 and 8 of the port database are asked for twice, the second time with a larger
    // buffer, while mode 16 finds nothing and is asked for once. The KVOpenDevice at the end is
    // the search for a second adapter, whose failure ends the scan.
    EXPECT_EQ(calls, R"(KVOpenDevice
IKVFoGetFoCapability into 4
KVGetHbaDeviceChipProperty into 80
KVGetHbaDeviceDriverProperty into 102
KVGetHbaDeviceNodeProperty into 388
KVGetHbaDevicePortProperty into 146
KVGetBeaconControl into 4
KVGetStatistics into 188
KVGetNVRam mode 2 into 512
KVGetNVRam mode 1 into 512
KVGetDiscTargetProperty into 19
KVSendScsiPassThruFC/TestUnitReady LUN 0
KVSendScsiInquiryCmdFC LUN 0 into 36
KVSendScsiReportLunsCmdFC LUN 0 into 2056
KVSendScsiPassThruFC/TestUnitReady LUN 0
KVSendScsiInquiryCmdFC LUN 0 into 36
KVSendScsiReadCapacityCmdFC LUN 0 into 16
KVSendScsiPassThruFC/DeviceIdentification LUN 0 into 64
KVSendScsiPassThruFC/TestUnitReady LUN 3
KVSendScsiInquiryCmdFC LUN 3 into 36
KVGetPortDatabase mode 7 into 298
KVGetPortDatabase mode 7 into 588
KVGetHbaSupportedFeatureList into 92
KVGetHbaSupportedFeatureList into 92
KVGetPortDatabase mode 8 into 298
KVGetPortDatabase mode 8 into 588
KVGetHbaSupportedFeatureList into 92
KVGetHbaSupportedFeatureList into 92
KVGetPortDatabase mode 16 into 298
KVGetHbaSupportedFeatureList into 92
IKVFoGetLunData mode 0 into 532512
IKVFoGetTargetData mode 0 into 8224
KVGetHbaSupportedFeatureList into 92
IKVFoGetPaths mode 1 into 9272
KVGetHbaDevicePortProperty into 146
KVEnableAen
KVOpenDevice
)");
    // LUN-level failover adds 04000000 to the 80000000 that a port without failover has;
    // target-level adds 08000000 instead, as FailoverLevels shows.
    EXPECT_EQ(device().capabilityFlags, 0x84000000);
}

TEST_F(Discovery, UnsupportedAndDuplicateAdaptersAreLeftOutAndAFailedOpenEndsTheScan)
{
    // Position 0 is made unsupported. Positions 1 to 3 have the same names, but the last of them
    // gets another port ID, so only position 2 is a duplicate. Position 4 cannot be opened, and
    // position 5 is never reached.
    std::vector ports{makePort(1), makePort(2), makePort(2), makePort(2), makePort(3), makePort(4)};
    ports[0].supported = false;
    ports[3].portId = 0x030000;
    const std::string log = scan({.ports = ports, .scripts = {{.call = "KVOpenDevice", .port = 4, .status = busy}}});

    EXPECT_THAT(instances(), ElementsAre(1, 3));
    // Two handles for two kept adapters: the unsupported one and the duplicate must have been
    // closed again.
    EXPECT_EQ(fabric::openHandles(), (fabric::OpenHandles{.devices = 2, .devicesWithEvents = 2}));
    EXPECT_THAT(log, testing::StartsWith("Info: Found *UNSUPPORTED* Varnel HBA - instance (0) -- Please check the "
                                         "README file for supported adapters and driver versions.\n"));
    EXPECT_EQ(linesWith(log, "Warning"), "Warning: Duplicate device found: Instance = (2)\n");
    EXPECT_THAT(log, testing::EndsWith("Error: KVOpenDevice(4, xx) failed (0x20000067) (Device busy)\n"));
}

TEST_F(Discovery, TwoPortsOfOneCardThatCannotBeReadAreBothKept)
{
    // The script names no port, so the read fails on both.
    fabric::Fabric fabric{.ports = {makePort(1), makePort(2)},
                          .scripts = {{.call = "KVGetHbaDevicePortProperty", .status = busy}}};
    // With one node name and no port name or ID, nothing in the two records tells them apart, and
    // a plain comparison would drop the second.
    fabric.ports[1].nodeWWN = fabric.ports[0].nodeWWN;
    const std::string log = scan(fabric);
    EXPECT_THAT(instances(), ElementsAre(0, 1)) << "a port without a name is not known to be another one";
    EXPECT_EQ(linesWith(log, "Duplicate"), "");
}

TEST_F(Discovery, EndsThoughTheLibraryNeverRunsOutOfAdapters)
{
    // Each attempt to open fails with a status that does not end the scan, unlike the busy status
    // above, so only the scan's own limit can stop it. As no adapter opens, each attempt is one
    // call, which makes 256 in all.
    scan({.scripts = {{.call = "KVOpenDevice", .status = 0x20000071}}});
    EXPECT_EQ(fabric::calls().size(), 256U);
}

TEST_F(Discovery, AnAdapterIsKeptWhateverCannotBeRead)
{
    fabric::Fabric fabric{.ports = {makePort(1)}};
    fabric.ports[0].model = "VK2340";
    std::string failures;
    // The order is that of the scan, since the failures are compared as one text. KVGetNVRam
    // stands twice because it is called in two modes, and the failure of the first does not
    // prevent the second.
    for (const std::string call : {"IKVFoGetFoCapability", "KVGetHbaDeviceChipProperty", "KVGetHbaDeviceDriverProperty",
                                   "KVGetHbaDevicePortProperty", "KVGetBeaconControl", "KVGetStatistics", "KVGetNVRam",
                                   "KVGetNVRam", "KVEnableAen"}) {
        fabric.scripts.push_back({.call = call, .status = busy});
        failures += "Info: " + call + " failed (0x20000067) (Device busy)\n";
    }
    const std::string log = scan(fabric);
    // The blanks around the word keep other lines out of the comparison.
    EXPECT_EQ(linesWith(log, " failed "), failures);
    EXPECT_THAT(log, HasSubstr("Info: HBA has **Unknown** failover capabilities...\n"));
    // An unreadable failover capability leaves all flags at 0, whereas an answer with an unknown
    // value still sets 80000000.
    EXPECT_EQ(device().capabilityFlags, 0U);

    // The scripts are unchanged and would still make the beacon call fail, so the absence of its
    // message shows that it is not made for this model.
    fabric.ports[0].model = "VK2462";
    EXPECT_EQ(linesWith(scan(fabric), "KVGetBeaconControl"), "");
}

TEST_F(Discovery, FailoverLevels)
{
    // Each row holds the library's answer, the flags that follow from it and the name in the log.
    // The last answer is one that the core does not know.
    const std::tuple<std::uint32_t, std::uint32_t, std::string> levels[] = {{0x30000002, 0x80000000, "**No**"},
                                                                            {0x30000003, 0x88000000, "Target-Level"},
                                                                            {0x30000005, 0x80000000, "**Unknown**"}};
    for (const auto& [answer, flags, name] : levels) {
        // The port has a target, so the lack of path queries below is due to the failover level
        // and not to an empty fabric.
        fabric::Port port = makePort(1, {makeTarget(1)});
        port.failover = fabric::Failover{answer};
        EXPECT_THAT(scan({.ports = {port}}), HasSubstr("Info: HBA has " + name + " failover capabilities...\n"));
        EXPECT_EQ(device().capabilityFlags, flags);
        // Paths are queried for LUN-level failover, as the whole record of calls above shows, but
        // for none of these levels.
        EXPECT_THAT(fabric::calls("IKVFoGetPaths"), testing::IsEmpty());
    }
}

TEST_F(Discovery, FreeingClosesEveryAdapterInOrderWhateverFails)
{
    fabric::Fabric fabric{
        .ports = {makePort(1), makePort(2)},
        .scripts = {{.call = "KVDisableAen", .status = busy}, {.call = "KVCloseDevice", .status = busy}}};
    // Without events on the second adapter there is nothing to disable there, which is why three
    // errors are expected and not four.
    fabric.ports[1].asyncEvents = false;
    scan(fabric);
    // A failure to disable events does not keep the same device from being closed, nor does a
    // failed close stop the next one.
    EXPECT_EQ(logOf(CoreFreeDB), "Error: KVDisableAen: Failed on device[0]: (0x20000067) (Device busy)\n"
                                 "Error: KVCloseDevice: Unable to close device[0]: (0x20000067) (Device busy)\n"
                                 "Error: KVCloseDevice: Unable to close device[1]: (0x20000067) (Device busy)\n");
}

TEST_F(Discovery, MisusedMemoryHelpersSaySoButExhaustionIsSilent)
{
    EXPECT_EQ(logOf([] {
                  EXPECT_FALSE(CoreCalloc(0));
                  // This asks for 2 to the power of 40 bytes, or 1 TiB, which must give null
                  // without a message. Three calls therefore leave two lines in the log.
                  EXPECT_FALSE(CoreCalloc(std::uint64_t{1} << 40));
                  CoreFree(nullptr);
              }),
              "Warning: CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...\n"
              "Warning: CoreFree: Attempted to free NULL pointer...\n");
}

} // namespace

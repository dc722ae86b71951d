#include "core_fixture.h"

#include <filesystem>

namespace {

using fabric::Script;
using fabric::TargetList;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* featureList = "KVGetHbaSupportedFeatureList";
constexpr const char* portDatabase = "KVGetPortDatabase";

fabric::Target listed(std::uint32_t n, std::set<TargetList> lists)
{
    fabric::Target target = makeTarget(n);
    target.lists = std::move(lists);
    return target;
}

fabric::Port bindingByPortId(std::vector<fabric::Target> targets)
{
    fabric::Port port = makePort(1, std::move(targets));
    port.features = {{4, 0}};
    return port;
}

class TargetDiscovery : public CoreTest {
protected:
    /// The n of each target's name.
    static std::vector<int> targets()
    {
        std::vector<int> found;
        for (const CoreTarget& target : device().targets) {
            found.push_back(target.portWWN[7] >> 4);
        }
        return found;
    }
};

TEST_F(TargetDiscovery, WhatEachSourceMakesOfATarget)
{
    using enum TargetList;
    const std::string name = "(50-00-aa-bb-00-00-00-11)";
    const std::string added = "Info: Adding Target (0) [Port=" + name + "]\n";
    const std::string summary = "Info: Adding port-summary recognized target [Port=" + name + "]\n";
    const std::string unconfigured = "Debug: Port-summary target " + name + " - UNCONFIGURED\n";
    const struct {
        std::set<TargetList> lists;
        bool answers;
        std::string record;
        std::string log;
    } cases[] = {
        {{discovered}, true, "SCSI, ready, flags 00, 'ACME    ', 1 LUNs, beacon 1", added},
        {{discovered},
         false,
         "SCSI, not ready, flags 00, 'N/A', 0 LUNs, beacon 0",
         "Info: Unable to query target " + name + " for inquiry/lun data\n" + added},
        {{discovered, known}, true, "SCSI, ready, flags 12, 'ACME    ', 1 LUNs, beacon 1", added},
        {{discovered, failover}, true, "SCSI, ready, flags 12, 'ACME    ', 1 LUNs, beacon 1", added},
        {{discovered, fabric, loop, persistent}, true, "SCSI, ready, flags 00, 'ACME    ', 1 LUNs, beacon 1", added},
        {{known}, true, "SCSI, ready, flags 12, 'ACME    ', 1 LUNs, beacon 1", summary},
        {{known},
         false,
         "SCSI, not ready, flags 12, 'N/A', 0 LUNs, beacon 1",
         "Info: Unable to query port " + name + " for inquiry/lun data\n" + summary},
        {{fabric}, true, "other, ready, flags 40, 'N/A', 0 LUNs, beacon 1", unconfigured + summary},
        {{loop}, true, "other, ready, flags 40, 'N/A', 0 LUNs, beacon 1", unconfigured + summary},
        {{persistent},
         true,
         "SCSI, not ready, flags 12, 'N/A', 0 LUNs, beacon 1",
         "Info: Adding Target (0) [Node=(50-00-aa-bb-00-00-00-10)]\n" + added +
             "Info: Adding Target (0) [Port ID=(01-01-00)]\n"},
    };
    support::writeFile("agent.properties", "node.agent.target.beacon.0.5000aabb00000011=1\n");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.record);
        auto port = bindingByPortId({listed(1, row.lists)});
        port.targets[0].flags = 0x12;
        const Script readiness{.call = testUnitReady, .status = row.answers ? 0 : invalidParameter};
        EXPECT_THAT(scan({.ports = {port}, .scripts = {readiness}}), HasSubstr(row.log));
        ASSERT_THAT(targets(), ElementsAre(1));
        const CoreTarget& target = device().targets[0];
        EXPECT_EQ(FormatText("%s, %s, flags %02x, '%s', %u LUNs, beacon %d",
                             target.kind == CoreTarget::Kind::scsi ? "SCSI" : "other",
                             target.ready ? "ready" : "not ready", target.targetFlags, target.inquiry.vendor().c_str(),
                             static_cast<unsigned>(target.luns.size()), target.beaconState),
                  row.record);
    }
}

TEST_F(TargetDiscovery, BindingModes)
{
    fabric::Port port = makePort(1, {listed(1, {TargetList::discovered}), listed(2, {TargetList::known}),
                                     listed(3, {TargetList::known}), listed(4, {TargetList::persistent}),
                                     listed(5, {TargetList::persistent})});
    port.targets[1].portId = port.targets[0].portId;
    port.targets[2].portId = 0;
    port.targets[4].nodeWWN = 0;
    const std::vector byNames{1, 2, 3};
    const std::vector byPortId{1, 4};
    const fabric::Patch hugeCount{0, {0xFF, 0xFF, 0xFF, 0xFF}};
    const struct {
        std::vector<fabric::Feature> features;
        std::vector<Script> scripts;
        std::vector<int> targets;
        std::string error;
    } cases[] = {
        {{{4, 0}}, {}, byPortId},
        {{{4, 2}}, {}, byNames},
        {{{3, 0}}, {}, byNames},
        {{}, {}, byNames},
        {{{1, 1}, {4, 0}, {4, 1}}, {}, byPortId},
        {{{3, 0}}, {{.call = featureList, .answer = {hugeCount}}}, byNames},
        {{{4, 0}},
         {{.call = featureList, .status = busy}},
         byNames,
         "KVGetHbaSupportedFeatureList failed with error:  536871015."},
        {{{4, 0}},
         {{.call = featureList, .status = bufferTooSmall}},
         byNames,
         "Second call to KVGetHbaSupportedFeatureList failed with error:  536871026."},
        {{{4, 0}},
         {{.call = featureList, .status = bufferTooSmall, .answer = {hugeCount}}},
         byNames,
         "Unable to allocate memory for KVGetHbaSupportedFeatureList call."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        port.features = row.features;
        const std::string errors = linesWith(scan({.ports = {port}, .scripts = row.scripts}), "Error");
        EXPECT_EQ(targets(), row.targets);
        // The list is asked for twice for each entry of the port database, and once more for the persistent list.
        EXPECT_EQ(errors, row.error.empty() ? "" : repeated("Error: GetFeatures: " + row.error + "\n", 5));
    }
}

TEST_F(TargetDiscovery, NullEntriesAndOtherAdaptersAreNoTargets)
{
    const std::string asAdapter = "Skipping Target as HBA (0)";
    const std::string inSummary = "Skipping port-summary recognized HBA";
    const struct {
        const char* driver;
        std::uint64_t node;
        std::string dashed;
        std::string fromList;
        std::string fromDatabase;
    } cases[] = {
        {"8.2", 0x200000E08B000001, "20-00-00-e0-8b-00-00-01", asAdapter, inSummary},
        {"v9", 0x500508B200000001, "50-05-08-b2-00-00-00-01", asAdapter, inSummary},
        {"10.0", 0x20000000C9000001, "20-00-00-00-c9-00-00-01", inSummary, inSummary},
        {"9.1", 0x0011223300556677, "00-11-22-33-00-55-66-77", "Skipping null Target (0)",
         "Skipping null port-summary recognized target"},
        {"9.1", 0x200000E08B000001},
        {"9.1", 0x20000000C9000001},
        {"8.2", 0x21000000C9000001},
        {"8.2", 0x0000000001000000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.driver) + ", " + std::to_string(row.node));
        fabric::Port port = makePort(1, {makeTarget(1)});
        port.driverVersion = row.driver;
        port.targets[0].nodeWWN = row.node;
        const bool skipped = !row.dashed.empty();
        const auto line = [&](const std::string& text) {
            return skipped ? "Debug: " + text + " [Node=(" + row.dashed + ")]\n" : "";
        };
        EXPECT_EQ(linesWith(scan({.ports = {port}}), "Skipping"), line(row.fromList) + line(row.fromDatabase));
        EXPECT_EQ(targets().empty(), skipped);
    }
}

TEST_F(TargetDiscovery, OnlyAllThreeNamesMakeADuplicate)
{
    fabric::Port port = makePort(1, {makeTarget(1), makeTarget(1), makeTarget(1)});
    port.targets[2].portId = 0x030000;
    EXPECT_EQ(linesWith(scan({.ports = {port}}), "duplicate"), "Debug: *Not* adding duplicate target (1)\n");
    EXPECT_THAT(targets(), ElementsAre(1, 1));
}

TEST_F(TargetDiscovery, ASourceThatFailsOrLiesCostsOnlyItsOwnTargets)
{
    const fabric::Bytes huge{0xFF, 0xFF, 0xFF, 0xFF};
    const struct {
        Script script;
        std::vector<int> targets;
        std::string log;
    } cases[] = {
        {{.call = "KVGetDiscTargetProperty", .status = busy},
         {2, 3, 4, 5},
         "Info: Unable to query target (0) - (0x20000067) (Device busy)\n"},
        {{.call = "KVGetHbaDevicePortProperty", .answer = {{0x10, {2}}}},
         {1, 2, 3, 4, 5},
         "Info: Unable to query target (1) - (0x20000103) (No such target)\n"},
        {{.call = portDatabase, .mode = 7, .status = busy},
         {1, 4, 5},
         "Warning: KVGetPortDatabase: Returned non-standard error while querying count (0x20000067) (Device busy)\n"},
        {{.call = portDatabase, .mode = 7, .skip = 1, .status = busy},
         {1, 4, 5},
         "Info: KVGetPortDatabase: Failed while querying information (0x20000067) (Device busy)\n"},
        {{.call = portDatabase,
          .mode = 7,
          .skip = 1,
          .status = bufferTooSmall,
          .stillAnswers = true,
          .answer = {{0, {9}}}},
         {1, 4, 5},
         "Debug: KVGetPortDatabase: Count yields (2) ret (1) : query yields (9) ret (2)\n"},
        {{.call = portDatabase, .mode = 7, .answer = {{0, huge}}},
         {1, 4, 5},
         "Error: Unable to allocate memory for port database information\n"},
        // 14810233 entries of 290 bytes come to 274 in 32 bits.
        {{.call = portDatabase, .mode = 7, .answer = {{0, {0x79, 0xFC, 0xE1, 0}}}},
         {1, 4, 5},
         "Error: Unable to allocate memory for port database information\n"},
        {{.call = portDatabase, .answer = {{4, huge}}}, {1, 2, 3, 4, 5}},
        {{.call = "IKVFoGetTargetData", .mode = 1, .answer = {{2, {0xFF, 0xFF}}}}, {1, 2, 3, 4, 5}},
        {{.call = "IKVFoGetTargetData", .status = busy, .stillAnswers = true},
         {1, 2, 3, 4},
         "Warning: RetrieveTargetDataForTargets: Unable to get target data (0x20000067) (Device busy)\n"},
    };
    const fabric::Port port = bindingByPortId({listed(1, {TargetList::discovered}), listed(2, {TargetList::known}),
                                               listed(3, {TargetList::known}), listed(4, {TargetList::loop}),
                                               listed(5, {TargetList::persistent})});
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        EXPECT_THAT(scan({.ports = {port}, .scripts = {row.script}}), HasSubstr(row.log));
        EXPECT_EQ(targets(), row.targets);
    }
}

TEST_F(TargetDiscovery, TheAdapterIsNamedWithoutItsModelForThePersistentList)
{
    const fabric::Port port = bindingByPortId({listed(1, {TargetList::persistent})});
    scan({.ports = {port}});

    const fabric::Bytes names{0x20, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1, 0x21, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1};
    fabric::Bytes persistent = names;
    persistent.resize(128);
    fabric::Bytes known = names;
    known.insert(known.end(), port.model.begin(), port.model.end());
    known.resize(128);
    const auto query = [](std::uint32_t list, const fabric::Bytes& adapter) {
        return testing::AllOf(testing::Field(&fabric::Call::mode, list),
                              testing::Field(&fabric::Call::request, adapter));
    };
    EXPECT_THAT(fabric::calls("IKVFoGetTargetData"), ElementsAre(query(1, persistent), query(0, known)));
    EXPECT_THAT(targets(), ElementsAre(1));
}

TEST_F(TargetDiscovery, WithoutSettingsEachSourceMissesTheBeacon)
{
    std::filesystem::remove("agent.properties");
    const fabric::Port port = bindingByPortId(
        {listed(1, {TargetList::discovered}), listed(2, {TargetList::known}), listed(3, {TargetList::persistent})});
    EXPECT_EQ(linesWith(scan({.ports = {port}}), "beacon"),
              "Error: RetrieveTargetSummaryForDevice: Unable to read persist target beacon\n"
              "Warning: RetrievePortSummaryForDevice: Unable to read persist target beacon, may not exist\n"
              "Error: RetrieveTargetPersistForDevice: Unable to read persist target beacon\n");
    EXPECT_THAT(targets(), ElementsAre(1, 2, 3));
}

} // namespace

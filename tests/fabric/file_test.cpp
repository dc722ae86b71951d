#include "fabric_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;

using FabricFile = FabricFixture;

std::string onePort(const std::string& keys)
{
    return R"({"ports": [{"nodeWWN": "200000AABBCCDD01", "portWWN": "210000AABBCCDD01",
                          "targets": [{"nodeWWN": "5000AABB00000010", "portWWN": "5000AABB00000011"}], )" +
           keys + "}]}";
}

std::vector<std::uint32_t> fetchEvents(KVHandle handle)
{
    KVEvent events[2];
    std::uint32_t count = 0;
    EXPECT_EQ(KVGetAen(handle, events, sizeof events, &count), KV_OK);
    std::vector<std::uint32_t> codes;
    for (const KVEvent& event : std::span(events, count)) {
        codes.push_back(std::uint32_t{event.code});
    }
    return codes;
}

TEST_F(FabricFile, IsFollowedAsItComesChangesAndGoes)
{
    KVHandle none = 0;
    EXPECT_EQ(KVOpenDevice(0, &none), KV_NO_MORE_ADAPTERS);

    replaceFile("fabric.json", onePort(R"("state": 1)"));
    const KVHandle handle = openDevice(0);
    EXPECT_EQ(+portProperty(handle).discoveredTargetCount, 1);

    replaceFile("fabric.json", onePort(R"("state": 3)"));
    EXPECT_EQ(portProperty(handle).portState, KVPortState::offline);
    EXPECT_EQ(+portProperty(handle).discoveredTargetCount, 0);

    // The same file and size, a moment later.
    const auto written = std::filesystem::last_write_time("fabric.json");
    std::ofstream("fabric.json") << onePort(R"("state": 2)");
    std::filesystem::last_write_time("fabric.json", written + std::chrono::milliseconds(1));
    EXPECT_EQ(portProperty(handle).portState, KVPortState::suspended);

    std::filesystem::remove("fabric.json");
    EXPECT_EQ(KVOpenDevice(0, &none), KV_NO_MORE_ADAPTERS);
}

TEST_F(FabricFile, QueuesItsEventsOnceForEachReading)
{
    replaceFile("fabric.json", onePort(R"("events": [3, 1, 2])"));
    const KVHandle handle = openDevice(0);
    ASSERT_EQ(KVEnableAen(handle), KV_OK);
    EXPECT_THAT(fetchEvents(handle), ElementsAre(3, 1));

    replaceFile("fabric.json", onePort(R"("events": [5])"));
    EXPECT_THAT(fetchEvents(handle), ElementsAre(2, 5));
    EXPECT_THAT(fetchEvents(handle), IsEmpty());
}

TEST_F(FabricFile, WhenBadIsReportedOnceAndTheLastGoodFabricStays)
{
    replaceFile("fabric.json", onePort(R"("state": 2)"));
    const KVHandle handle = openDevice(0);

    replaceFile("fabric.json", onePort(R"("state": 3, "sped": 4)"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(portProperty(handle).portState, KVPortState::suspended);
    EXPECT_EQ(portProperty(handle).portState, KVPortState::suspended);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fabric.json: ports[0].sped: unknown key\n");

    replaceFile("fabric.json", onePort(R"("state": 3)"));
    EXPECT_EQ(portProperty(handle).portState, KVPortState::offline);
}

TEST_F(FabricFile, IsIgnoredFromSetUntilReset)
{
    fabric::set({});
    replaceFile("fabric.json", onePort(R"("state": 1)"));
    EXPECT_THAT(fabric::current().ports, IsEmpty());
    fabric::reset();
    EXPECT_EQ(fabric::current().ports.size(), 1U);
}

TEST(FabricJson, MistakesAreNamedWithTheirPlace)
{
    const std::pair<std::string, const char*> cases[] = {
        {"{\n\"ports\": [,]}", "line 2, column 11"},
        {"[]", "expected an object"},
        {R"({"ports": {}})", "ports: expected a list"},
        {R"({"ports": [{"nodeWWN": "200000AABBCCDD01"}]})", R"(ports[0]: "portWWN" is missing)"},
        {onePort(R"("state": 256)"), "ports[0].state: expected a whole number from 0 to 255"},
        {onePort(R"("events": [1, -1])"), "ports[0].events[1]: expected a whole number"},
        {onePort(R"("portId": "0102")"), "ports[0].portId: expected a text of 6 hexadecimal digits"},
        {onePort(R"("portId": "0x0102")"), "ports[0].portId: expected pairs of hexadecimal digits"},
        {onePort(R"("model": "\u0100")"), "ports[0].model: expected no character above U+00FF"},
        {onePort(R"("failover": "all")"), "ports[0].failover: expected one of: none target lun"},
        {onePort(R"("vpd": {"serial": "1"})"), "ports[0].vpd.serial: expected a keyword"},
        {onePort(R"("optionRom": {"efi": [1, 2, 3]})"), "ports[0].optionRom.efi: expected at most 2"},
        {R"({"switches": [{"name": "100000AABB550000", "secret": ""}]})", "switches[0].secret: unknown key"},
        {R"({"scripts": [{"call": "KVOpen"}]})", "scripts[0].call: no such call"},
    };
    for (const auto& mistake : cases) {
        EXPECT_THAT([&] { fabric::parse(mistake.first); },
                    ThrowsMessage<std::invalid_argument>(HasSubstr(mistake.second)));
    }
}

TEST(FabricJson, EachCharacterOfATextIsOneByte)
{
    const auto parsed = fabric::parse(onePort(R"("serial": "\u0000\u0080\u00FFz")"));
    EXPECT_THAT(parsed.ports.at(0).serial, ElementsAre('\0', '\x80', '\xFF', 'z'));
}

} // namespace

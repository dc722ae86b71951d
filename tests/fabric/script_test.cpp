#include "fabric_fixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class FabricScripts : public FabricFixture {
protected:
    /// Two ports that see targets 1 and 2, each with units 0 to 2.
    void SetUp() override
    {
        FabricFixture::SetUp();
        const std::vector<fabric::Lun> luns{{.count = 3, .id = fabric::Bytes{0x60, 0xFF}}};
        const std::vector<fabric::Target> targets{{.portWWN = 1, .luns = luns}, {.portWWN = 2, .luns = luns}};
        fabric::set({.ports = {{.portWWN = 0x10, .targets = targets}, {.portWWN = 0x11, .targets = targets}}});
        m_handles = {openDevice(0), openDevice(1)};
    }

    KVStatus send(const std::array<std::uint8_t, 6>& cdb, std::size_t port, std::uint8_t target, std::uint16_t lun)
    {
        const KVScsiAddress address{KVScsiAddress::byPortWWN, {0, 0, 0, 0, 0, 0, 0, target}, lun};
        m_data = {};
        m_sense = {};
        return KVSendScsiPassThruFC(m_handles.at(port), &address, cdb.data(), 6, nullptr, 0, m_data.data(), 12,
                                    m_sense.data(), 80);
    }

    KVStatus testUnitReady(std::size_t port = 0, std::uint8_t target = 1, std::uint16_t lun = 0)
    {
        return send({}, port, target, lun);
    }

    KVStatus identify(std::size_t port = 0, std::uint8_t target = 1, std::uint16_t lun = 0)
    {
        return send({0x12, 0x01, 0x83, 0x00, 0x40, 0x00}, port, target, lun);
    }

    fabric::Bytes identifier() const { return {m_data.begin() + 8, m_data.end()}; }

    std::array<KVHandle, 2> m_handles{};
    std::array<std::uint8_t, 14> m_data{}; // the library is told of 12
    std::array<std::uint8_t, 80> m_sense{};
};

TEST_F(FabricScripts, ActOnlyOnTheCallsTheyAreNarrowedTo)
{
    fabric::change([](fabric::Fabric& model) {
        model.scripts = fabric::parse(R"({"scripts": [
            {"call": "KVSendScsiPassThruFC/TestUnitReady", "port": 1, "target": "0000000000000002", "lun": 1,
             "status": "20000040", "sense": {"key": "06", "asc": "29", "ascq": "01"}},
            {"call": "KVGetPortDatabase", "mode": 16, "status": "20000067"},
            {"call": "KVGetDiscTargetProperty", "target": "0000000000000002", "status": "20000067"}]})")
                            .scripts;
    });
    EXPECT_EQ(testUnitReady(0, 2, 1), KV_OK);
    EXPECT_EQ(testUnitReady(1, 1, 1), KV_OK);
    EXPECT_EQ(testUnitReady(1, 2, 0), KV_OK);
    EXPECT_EQ(identify(1, 2, 1), KV_OK);
    EXPECT_EQ(testUnitReady(1, 2, 1), KV_SCSI_CHECK_CONDITION);
    EXPECT_THAT((std::array{m_sense[2], m_sense[12], m_sense[13]}), ElementsAre(0x06, 0x29, 0x01));

    KVPortDatabaseHeader header{};
    EXPECT_EQ(KVGetPortDatabase(m_handles[0], KV_PORTS_FABRIC, &header, sizeof header), KV_OK);
    EXPECT_EQ(KVGetPortDatabase(m_handles[0], KV_PORTS_LOOP, &header, sizeof header), KV_DEVICE_BUSY);

    KVDiscoveredTarget target{};
    EXPECT_EQ(KVGetDiscTargetProperty(m_handles[0], 0, 0, 0, &target), KV_OK);
    EXPECT_EQ(KVGetDiscTargetProperty(m_handles[0], 0, 1, 0, &target), KV_DEVICE_BUSY);
}

TEST_F(FabricScripts, TakeTheirTurns)
{
    fabric::addScript({.call = "KVSendScsiPassThruFC", .skip = 1, .times = 2, .status = 7});
    fabric::addScript({.call = "KVSendScsiPassThruFC", .times = 2, .status = 8});
    EXPECT_THAT((std::array{testUnitReady(), identify(), testUnitReady(), identify(), testUnitReady()}),
                ElementsAre(8, 7, 7, 8, KV_OK));

    EXPECT_THROW(fabric::addScript({.call = "KVSendScsi"}), std::invalid_argument);
}

TEST_F(FabricScripts, WithholdOrOverlayTheAnswerWithinTheCallersSize)
{
    const std::string call = "KVSendScsiPassThruFC/DeviceIdentification";
    fabric::addScript({.call = call, .times = 1, .status = 7});
    fabric::addScript({.call = call, .times = 1, .status = 7, .stillAnswers = true});
    fabric::addScript({.call = call, .times = 1, .answer = {{9, {1, 2, 3, 4, 5}}, {1000, {6}}}});

    EXPECT_EQ(identify(), 7U);
    EXPECT_THAT(m_data, testing::Each(0));
    EXPECT_EQ(identify(), 7U);
    EXPECT_THAT(identifier(), ElementsAre(0x60, 0xFF, 0, 0, 0, 0));
    EXPECT_EQ(identify(), KV_OK);
    EXPECT_THAT(identifier(), ElementsAre(0x60, 1, 2, 3, 0, 0));
}

TEST_F(FabricScripts, RepeatedUnitsCountUpTheirIdentifier)
{
    EXPECT_EQ(identify(0, 1, 2), KV_OK);
    EXPECT_THAT(identifier(), ElementsAre(0x61, 0x01, 0, 0, 0, 0));
    EXPECT_EQ(identify(0, 1, 3), KV_SCSI_CHECK_CONDITION);
}

TEST_F(FabricScripts, CallsAreRecordedOnlyOnRequest)
{
    testUnitReady();
    EXPECT_THAT(fabric::calls(), IsEmpty());

    fabric::recordCalls();
    portProperty(m_handles[0]);
    identify(1, 2, 1);
    fabric::recordCalls(false);
    identify();

    EXPECT_EQ(fabric::calls().size(), 2U);
    const auto sent = fabric::calls("KVSendScsiPassThruFC");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].name, "KVSendScsiPassThruFC/DeviceIdentification");
    EXPECT_EQ(std::tuple(sent[0].port, sent[0].target, sent[0].lun), std::tuple(1U, 2U, 1U));
    EXPECT_THAT(sent[0].request, ElementsAre(0x12, 0x01, 0x83, 0x00, 0x40, 0x00));
}

TEST_F(FabricScripts, AnObserverMayChangeTheFabricAheadOfTheCall)
{
    fabric::observeCalls([](const fabric::Call& call) {
        fabric::observeCalls({});
        fabric::set({.ports = {{.portWWN = 0x10 + call.port.value(), .state = fabric::Port::offline}}});
    });
    EXPECT_EQ(portProperty(m_handles[1]).portState, KVPortState::offline);
}

} // namespace

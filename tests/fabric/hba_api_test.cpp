// Through the real HBA API wrapper.
#include "fabric_fixture.h"

#include <ctime> // hbaapi.h relies on it

#include <hbaapi.h>

namespace {

using fabric::OpenHandles;
using testing::IsEmpty;

class FabricHbaApi : public FabricFixture {
protected:
    void SetUp() override
    {
        FabricFixture::SetUp();
        std::filesystem::copy(EXAMPLE_DIR "/fabric.json", ".");
    }

    static HBA_HANDLE openAdapter(HBA_UINT32 index)
    {
        char name[256];
        EXPECT_EQ(HBA_GetAdapterName(index, name), HBA_STATUS_OK);
        return HBA_OpenAdapter(name);
    }

    /// The response code, the reason code and the low byte of the count.
    static std::tuple<int, int, int> askForSwitches(HBA_HANDLE handle)
    {
        std::uint8_t request[16] = {0x01, 0, 0, 0, 0xFA, 0x01, 0, 0, 0x01, 0x01};
        std::uint8_t response[24] = {}; // too short for even one entry
        EXPECT_EQ(HBA_SendCTPassThru(handle, request, sizeof request, response, sizeof response), HBA_STATUS_OK);
        return {response[8] << 8 | response[9], response[13], response[19]};
    }
};

TEST_F(FabricHbaApi, TheWrapperLoadsTheVendorLibraryAgainAndAgain)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
        ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
        const HBA_HANDLE handle = openAdapter(2);
        HBA_ADAPTERATTRIBUTES attributes{};
        EXPECT_EQ(HBA_GetAdapterAttributes(handle, &attributes), HBA_STATUS_OK);
        EXPECT_STREQ(attributes.SerialNumber, "B52081");
        EXPECT_EQ(fabric::openHandles(), OpenHandles{.hbaApiAdapters = 1});

        HBA_CloseAdapter(handle);
        EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
        EXPECT_EQ(fabric::openHandles(), OpenHandles{});
    }
    EXPECT_THAT(fabric::misuses(), IsEmpty());
}

TEST_F(FabricHbaApi, OnlyAnAttachedPortIsToldOfTheSwitches)
{
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
    const HBA_HANDLE attached = openAdapter(0);
    EXPECT_EQ(askForSwitches(attached), std::tuple(0x8002, 0, 1));
    EXPECT_EQ(askForSwitches(openAdapter(2)), std::tuple(0x8001, 0x09, 0));

    fabric::addScript({.call = "HBA_SendCTPassThru/PortList", .reject = 0x03});
    fabric::addScript({.call = "HBA_SendCTPassThru/ElementList", .reject = 0x05});
    EXPECT_EQ(askForSwitches(attached), std::tuple(0x8001, 0x05, 0));
    HBA_FreeLibrary();
}

} // namespace

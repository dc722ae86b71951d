// Through the HBA API wrapper: the system's on Linux, and on Windows ours, which must behave as that one does.
#include "fabric_fixture.h"

#include <ctime> // hbaapi.h relies on it

#include <hbaapi.h>

namespace {

using fabric::OpenHandles;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr HBA_HANDLE sixteenBits = 0xFFFF;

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

    /// What the wrapper gives for each index that it counts.
    static std::vector<std::pair<HBA_STATUS, std::string>> names()
    {
        std::vector<std::pair<HBA_STATUS, std::string>> found;
        const HBA_UINT32 count = HBA_GetNumberOfAdapters();
        for (HBA_UINT32 index = 0; index < count; ++index) {
            char name[256] = "unset";
            const HBA_STATUS status = HBA_GetAdapterName(index, name);
            found.emplace_back(status, name);
        }
        return found;
    }

    /// The names of the calls that reached the vendor library since recording began.
    static std::vector<std::string> vendorCalls()
    {
        fabric::recordCalls(false);
        std::vector<std::string> found;
        for (const fabric::Call& call : fabric::calls()) {
            found.push_back(call.name);
        }
        return found;
    }
};

TEST_F(FabricHbaApi, TheWrapperLoadsTheVendorLibraryAgainAndAgain)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
        // Each load counts afresh.
        char name[256];
        EXPECT_EQ(HBA_GetAdapterName(0, name), HBA_STATUS_ERROR_ILLEGAL_INDEX);
        ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
        const HBA_HANDLE handle = openAdapter(2);
        HBA_ADAPTERATTRIBUTES attributes{};
        EXPECT_EQ(HBA_GetAdapterAttributes(handle, &attributes), HBA_STATUS_OK);
        EXPECT_STREQ(attributes.SerialNumber, "B52081");
        EXPECT_EQ(fabric::openHandles(), (OpenHandles{.hbaApiAdapters = 1, .hbaApiLibrary = true}));

        HBA_CloseAdapter(handle);
        // A free that fails unloads all the same.
        if (round == 1) {
            fabric::addScript({.call = "HBA_FreeLibrary", .times = 1, .status = HBA_STATUS_ERROR});
        }
        EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
        EXPECT_EQ(fabric::openHandles(), OpenHandles{});
    }
    EXPECT_THAT(fabric::misuses(), IsEmpty());
}

TEST_F(FabricHbaApi, NamesAndOpensWaitForTheCount)
{
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    char name[256] = "varnel-hba-0";
    EXPECT_EQ(HBA_OpenAdapter(name), HBA_HANDLE_INVALID);
    EXPECT_EQ(HBA_GetAdapterName(0, name), HBA_STATUS_ERROR_ILLEGAL_INDEX);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.hbaApiLibrary = true});

    ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
    EXPECT_EQ(HBA_GetAdapterName(3, name), HBA_STATUS_ERROR_ILLEGAL_INDEX);
    const HBA_HANDLE handle = openAdapter(0);
    EXPECT_NE(handle, HBA_HANDLE_INVALID);
    EXPECT_EQ(fabric::openHandles(), (OpenHandles{.hbaApiAdapters = 1, .hbaApiLibrary = true}));
    HBA_CloseAdapter(handle);
    HBA_FreeLibrary();
}

TEST_F(FabricHbaApi, ACountAddsTheNamesItHasNotSeenAndDropsNone)
{
    fabric::addScript({.call = "HBA_GetAdapterName", .port = 1, .times = 1, .status = HBA_STATUS_ERROR_BUSY});
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    EXPECT_THAT(names(), ElementsAre(Pair(HBA_STATUS_OK, "varnel-hba-0"), Pair(HBA_STATUS_ERROR_BUSY, ""),
                                     Pair(HBA_STATUS_OK, "varnel-hba-2")));

    // The port that was named last leaves the fabric; the one whose name failed is named now.
    fabric::change([](fabric::Fabric& fabric) { fabric.ports.pop_back(); });
    EXPECT_THAT(names(), ElementsAre(Pair(HBA_STATUS_OK, "varnel-hba-0"), Pair(HBA_STATUS_ERROR_BUSY, ""),
                                     Pair(HBA_STATUS_OK, "varnel-hba-2"), Pair(HBA_STATUS_OK, "varnel-hba-1")));
    char gone[] = "varnel-hba-2";
    EXPECT_EQ(HBA_OpenAdapter(gone), HBA_HANDLE_INVALID);
    EXPECT_NE(openAdapter(3), HBA_HANDLE_INVALID);
    HBA_FreeLibrary();
}

TEST_F(FabricHbaApi, LoadingIsNotCountedAndOneFreeUnloadsEverything)
{
    fabric::recordCalls();
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    EXPECT_EQ(HBA_LoadLibrary(), HBA_STATUS_ERROR);
    ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
    const HBA_HANDLE handle = openAdapter(0);
    HBA_ADAPTERATTRIBUTES attributes{};
    EXPECT_EQ(HBA_GetAdapterAttributes(handle, &attributes), HBA_STATUS_OK);

    EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
    // Freed now, as before the first load.
    EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_ERROR);
    EXPECT_EQ(HBA_GetNumberOfAdapters(), 0U);
    char name[256] = "varnel-hba-0";
    EXPECT_EQ(HBA_GetAdapterName(0, name), HBA_STATUS_ERROR);
    EXPECT_EQ(HBA_OpenAdapter(name), HBA_HANDLE_INVALID);
    EXPECT_EQ(HBA_GetAdapterAttributes(handle, &attributes), HBA_STATUS_ERROR);
    EXPECT_EQ(HBA_GetVersion(), HBA_LIBVERSION);

    EXPECT_THAT(vendorCalls(),
                ElementsAre("HBA_LoadLibrary", "HBA_GetNumberOfAdapters", "HBA_GetAdapterName", "HBA_GetAdapterName",
                            "HBA_GetAdapterName", "HBA_OpenAdapter", "HBA_GetAdapterAttributes", "HBA_FreeLibrary"));
    // The free closes no adapter: that is the caller's to do first.
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.hbaApiAdapters = 1});
}

TEST_F(FabricHbaApi, ALoadThatFailsStillNeedsItsFree)
{
    fabric::addScript({.call = "HBA_LoadLibrary", .times = 1, .status = HBA_STATUS_ERROR_BUSY});
    fabric::recordCalls();
    EXPECT_EQ(HBA_LoadLibrary(), HBA_STATUS_ERROR);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{});
    EXPECT_EQ(HBA_GetNumberOfAdapters(), 0U);
    HBA_ADAPTERATTRIBUTES attributes{};
    EXPECT_EQ(HBA_GetAdapterAttributes(1, &attributes), HBA_STATUS_ERROR);
    EXPECT_EQ(HBA_LoadLibrary(), HBA_STATUS_ERROR);

    EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.hbaApiLibrary = true});
    EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{});
    // The vendor library that failed to load was not freed.
    EXPECT_THAT(vendorCalls(), ElementsAre("HBA_LoadLibrary", "HBA_LoadLibrary", "HBA_FreeLibrary"));
}

TEST_F(FabricHbaApi, AnAdapterOpensTwiceAndEachHandleClosesAlone)
{
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    ASSERT_EQ(HBA_GetNumberOfAdapters(), 3U);
    const HBA_HANDLE first = openAdapter(1);
    const HBA_HANDLE second = openAdapter(1);
    EXPECT_NE(first, second);
    EXPECT_LE(first, sixteenBits);
    EXPECT_LE(second, sixteenBits);
    HBA_CloseAdapter(first);
    HBA_ADAPTERATTRIBUTES attributes{};
    EXPECT_EQ(HBA_GetAdapterAttributes(second, &attributes), HBA_STATUS_OK);
    EXPECT_STREQ(attributes.SerialNumber, "ABC12345W");

    // Above the sixteen bits a handle names another vendor library, which there is not.
    const HBA_HANDLE elsewhere = second | (sixteenBits + 1);
    EXPECT_EQ(HBA_GetAdapterAttributes(elsewhere, &attributes), HBA_STATUS_ERROR_INVALID_HANDLE);
    HBA_CloseAdapter(elsewhere);
    EXPECT_EQ(fabric::openHandles(), (OpenHandles{.hbaApiAdapters = 1, .hbaApiLibrary = true}));
    HBA_CloseAdapter(second);
    EXPECT_EQ(fabric::openHandles(), OpenHandles{.hbaApiLibrary = true});
    HBA_FreeLibrary();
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

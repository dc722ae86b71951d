/*
 * Checks how the core finds an adapter's hardware type in adapters.properties, and which
 * configuration image and model name follow from it. Each test writes the list, installs two
 * adapters with chosen subsystem IDs, then asks for the type and compares the log of that look-up.
 * The list has to be in place before the look-up, not before the scan. The model name is also read
 * back from the inventory, because a look-up can rewrite it there.
 */
#include "core/adapter_models.h"

#include "core_fixture.h"

#include <filesystem>

namespace {

using testing::EndsWith;

/// What the list's look-up logs when a directory has its name. POSIX opens a directory as a file, which then cannot be
/// read; Windows does not open a directory as a file.
std::string errorOfADirectoryInPlaceOfTheList()
{
#ifdef _WIN32
    return "Error: Cannot open the adapter properties file adapters.properties !\n";
#else
    return "Error: Failed to read the adapters.properties file!\n";
#endif
}

// `install` comes before `lookUp`, which needs an adapter in the inventory.
class AdapterModels : public CoreTest {
protected:
    /// Two adapters with these subsystem IDs.
    void install(std::uint16_t deviceId, std::uint16_t vendorId, const std::string& model = "VK")
    {
        std::vector ports{makePort(1), makePort(2)};
        for (fabric::Port& port : ports) {
            port.model = model;
            port.subsystemDeviceId = deviceId;
            port.subsystemVendorId = vendorId;
        }
        scan({.ports = ports});
        // Without this, an image chosen for one row of a table could carry over to the next, and
        // rows that expect none would not be told apart.
        CoreForgetConfigImage();
    }

    std::string lookUp(const std::string& expectedType, std::size_t index = 0)
    {
        // The type is checked inside the recorded action, and the log is left to the caller.
        return logOf([&] { EXPECT_EQ(CoreGetAdapterHWType(device(index)), expectedType); });
    }
};

TEST_F(AdapterModels, TheListsFormat)
{
    const std::string good = "0x01AB,0x1FF0,VKC2422,Card,TRUE\n";
    // The type is the third field without its VKC, cut to 16 characters, and the first entry that
    // matches both IDs wins. An image is chosen when the last field holds TRUE, even within
    // `isTRUE`, but not for `true` or for TRUE after six blanks. Lower-case hex digits, a blank
    // before an ID or a missing field keep an entry from matching. An empty ID spoils the whole
    // list, even with a good entry before it.
    const struct {
        std::string file;
        std::string type;
        std::string image;
        std::string error;
    } cases[] = {
        {"SSDID,SSVID,ZCP,Desc\n\n0x01AB,0x1FF1,VKC2312,Other,TRUE\n" + good + "0x01AB,0x1FF0,VKC2200,Late,TRUE\n",
         "2422", "cfgimg3.dat"},
        {"0x01AB,0x1FF0,VKC2200,Card,isTRUE,more", "2200", "cfgimg1.dat"},
        {"0x01AB,0x1FF0,VKC6312,Card,TRUE\n", "6312", "cfgimg2.dat"},
        {"0x01AB,0x1FF0,VKC2422,Card,true\n", "2422"},
        {"0x01AB,0x1FF0,VKC2422,Card,      TRUE\n", "2422"},
        {"0x01AB,0x1FF0,VKC,Card,TRUE\n", "", "cfgimg2.dat"},
        {"0x01AB,0x1FF0,24,Card,TRUE\n", "24", "cfgimg3.dat"},
        {"0x01AB,0x1FF0,VKC12345678901234567,Card,NO\n", "1234567890123456"},
        {"0x01ab,0x1FF0,VKC2422,Card,TRUE\n0x01AB, 0x1FF0,VKC2422,Card,TRUE\n0x01AB,0x1FF0,VKC2422,TRUE\n", "Unknown"},
        {std::string(126, '#') + good, "2422", "cfgimg3.dat"},
        {good + "0x0001,,VKC2422,Card,TRUE\n", "Unknown", "",
         "Error: Failed to build adapter subsystem list from adapters.properties file!\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        support::writeFile("adapters.properties", row.file);
        install(0x01AB, 0x1FF0);
        const std::string log = lookUp(row.type);
        // The image follows the type with nothing between them, as in `VK/2422cfgimg3.dat`.
        EXPECT_THAT(log, EndsWith("Debug: Debug: Adapter Model/ZCP: VK/" + row.type + row.image + "\n"));
        // Rows that leave the error out hold an empty string, so they also check that no failure
        // was logged.
        EXPECT_EQ(linesWith(log, "Error: Failed"), row.error);
    }
}

TEST_F(AdapterModels, WithoutAReadableListEveryAdapterIsUnknown)
{
    const std::string first = "Debug: Adapters Properties File (adapters.properties)...\n";
    const std::string last = "Debug: Error: Adapter SubSystem DeviceID (0x01AB) and VendorID (0x1FF0) not found!\n"
                             "Debug: Debug: Adapter Model/ZCP: VK/Unknown\n";
    install(0x01AB, 0x1FF0);
    // The file goes after the scan, so the error shows that the look-up itself opens it. The
    // second look-up, with no new scan, meets the directory and so opens it afresh.
    std::filesystem::remove("adapters.properties");
    EXPECT_EQ(lookUp("Unknown"),
              first + "Error: Cannot open the adapter properties file adapters.properties !\n" + last);
    std::filesystem::create_directory("adapters.properties");
    EXPECT_EQ(lookUp("Unknown"), first + errorOfADirectoryInPlaceOfTheList() + last);
}

TEST_F(AdapterModels, OemCases)
{
    // Most brands depend on both IDs: the last row takes device IDs from the rows above with other
    // vendors, and none is detected. The first row instead pairs its IDs with unrelated vendors.
    // The suffix of a rewritten model is -2312 even though the list says 2422.
    const struct {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> ids;
        std::string oem;
        std::string model;
    } cases[] = {
        {{{0x0119, 1}, {0x011C, 2}, {0x012F, 3}, {0x0132, 0x1014}}, "Tessel Adapter", "VK"},
        {{{0x1051, 0x1734}, {0x34BA, 0x8086}, {0x0102, 0x1749}, {0x018A, 0x1028}}, "Brenlo HBA", "VK-2312"},
        {{{0x027D, 0x1014}, {0x02FB, 0x1014}}, "Lomax HBA", "TRQX-2312"},
        {{{0x0103, 0x0E11}, {0x0104, 0x0E11}}, "Orrin Gannet Adapter", "VK"},
        {{{0x1051, 0x8086}, {0x027D, 0x0E11}, {0x0103, 0x1014}}, "", "VK"},
    };
    for (const auto& row : cases) {
        for (const auto& [deviceId, vendorId] : row.ids) {
            const std::string line = FormatText("0x%04X,0x%04X,VKC2422,Card,TRUE\n", deviceId, vendorId);
            SCOPED_TRACE(line);
            support::writeFile("adapters.properties", line);
            install(deviceId, vendorId);
            const std::string log = lookUp("2422");
            // The vendor comes first here, the reverse of the order in the list, with no separator
            // before the device.
            const std::string detected = FormatText("Debug: Debug: %s detected (VendorID/DeviceID 0x%04X0x%04X)\n",
                                                    row.oem.c_str(), vendorId, deviceId);
            EXPECT_EQ(linesWith(log, "detected"), row.oem.empty() ? "" : detected);
            // The same type 2422 gets cfgimg3.dat on a plain adapter and cfgimg2.dat on a branded
            // one.
            EXPECT_THAT(log, EndsWith(row.model + (row.oem.empty() ? "/2422cfgimg3.dat\n" : "/2422cfgimg2.dat\n")));
            EXPECT_EQ(FieldText(device().nodeProperty.modelName), row.model);
        }
    }
}

TEST_F(AdapterModels, ASecondLomaxAdapterIsRenamedButChoosesNoImage)
{
    support::writeFile("adapters.properties", "0x027D,0x1014,VKC2312,A blade card,TRUE\n");
    install(0x027D, 0x1014, "A model with a long name");
    // Index 1 is the second adapter. Its last line names no image, although the entry says TRUE.
    EXPECT_EQ(lookUp("2312", 1),
              "Debug: Adapters Properties File (adapters.properties)...\n"
              "Debug: Found adapter SSVID: 0x1014 SSDID 0x027D.\n"
              "Debug: SSDID: 0x027D SSVID: 0x1014\nDesc: A blade card\nZCP: VKC2312, Supported: TRUE\n\n"
              "Debug: HWType   : 2312\n"
              "Debug: Debug: Lomax HBA detected (VendorID/DeviceID 0x10140x027D)\n"
              "Debug: Debug: Updated Model/ZCP TRQX-2312/2312\n"
              "Debug: Debug: Adapter Model/ZCP: TRQX-2312/2312\n");
    // The new name is shorter than the old one, so nothing of the old may remain behind it.
    EXPECT_EQ(FieldText(device(1).nodeProperty.modelName), "TRQX-2312");
}

TEST_F(AdapterModels, ARewrittenModelIsCutToItsField)
{
    support::writeFile("adapters.properties", "0x1051,0x1734,VKC2312,Card,FALSE\n");
    // The field keeps 31 characters. With 28 letters, `-2312` would make 33, so `-23` is what
    // fits; with 32 letters, one is lost and no suffix fits at all.
    for (const auto& [length, kept] : {std::pair{28, std::string(28, 'M') + "-23"}, {32, std::string(31, 'M')}}) {
        install(0x1051, 0x1734, std::string(length, 'M'));
        lookUp("2312");
        EXPECT_EQ(FieldText(device().nodeProperty.modelName), kept);
    }
}

} // namespace

#include "core/preferences.h"

#include "core_fixture.h"

#include <filesystem>

namespace {

using Preferences = CoreTest;

TEST_F(Preferences, TheTwoSettingsOfTheStart)
{
    const std::string interval = "node.agent.polling.interval";
    const std::string scanning = "node.agent.fabric.scanning.enable";
    const struct {
        std::string file;
        std::int32_t interval;
        bool scanning;
    } cases[] = {
        {interval + "=15\n" + scanning + "=1", 15, true},
        {"", 30, false},
        {interval + " = 15\n" + scanning + "=2\n", 30, false},
        {interval + "= +12s\r\n" + scanning + "=1\r\n", 12, true},
        {interval + "=0\n" + scanning + "=yes\n", 30, false},
        {interval + "=-5\n", 30, false},
        {interval + "=4294967301\n", 2147483647, false},
        {"Node.agent.polling.interval=15\n#" + scanning + "=1\n", 30, false},
        {"word=" + interval + "==20=" + scanning + "=1\n", 20, true},
        {interval + "=5\n" + interval + "=6\n", 5, false},
        {interval + "=\n7\n" + interval + "=6\n", 30, false},
        {std::string(511, 'x') + interval + "=9\n" + std::string(510, 'x') + scanning + "=1\n", 9, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        support::writeFile("agent.properties", row.file);
        EXPECT_EQ(logOf(OSSInitPreferences), "");
        EXPECT_EQ(CoreGetPollingInterval(), row.interval);
        EXPECT_EQ(CoreIsFabricScanningEnabled(), row.scanning);
    }

    std::filesystem::remove("agent.properties");
    EXPECT_EQ(logOf(OSSInitPreferences),
              repeated("Warning: PrefOpenPreferenceFile: Failed to open preference file (agent.properties).\n", 2));
    EXPECT_EQ(CoreGetPollingInterval(), 30);
}

} // namespace

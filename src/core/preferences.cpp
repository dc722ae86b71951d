#include "core/preferences.h"

#include "core/core_log.h"
#include "core/file.h"
#include "core/text.h"

#include <algorithm>

namespace {

constexpr const char* g_prefFilePath = "agent.properties";
constexpr std::int32_t defaultPollingInterval = 30;

std::int32_t g_pollingInterval = defaultPollingInterval;
bool g_fabricScanningEnabled = false;

File PrefOpenPreferenceFile()
{
    // Never written, but a file that is not writable does not count.
    File file = OpenFile(g_prefFilePath, "r+");
    if (!file) {
        CoreLog(LogLevel::warning, "PrefOpenPreferenceFile: Failed to open preference file (%s).", g_prefFilePath);
    }
    return file;
}

/// The token that follows the key's first appearance on the same line. Nothing is trimmed, and nothing is a comment.
std::optional<std::string> PrefGetProperty(const File& file, std::string_view key)
{
    while (const auto line = ReadLine(file, 511)) {
        const auto tokens = Tokens(*line, "=\n");
        auto found = std::ranges::find(tokens, key);
        if (found != tokens.end()) {
            return ++found != tokens.end() ? std::optional<std::string>(*found) : std::nullopt;
        }
    }
    if (std::ferror(file.get()) != 0) {
        CoreLog(LogLevel::error, "PrefGetProperty: Failed to read preference file.");
    }
    return std::nullopt;
}

void CoreReadPollingInterval()
{
    const std::int32_t interval = PrefGetIntProperty("node.agent.polling.interval").value_or(0);
    g_pollingInterval = interval > 0 ? interval : defaultPollingInterval;
}

void CoreReadFabricScanningSetting()
{
    g_fabricScanningEnabled = PrefGetIntProperty("node.agent.fabric.scanning.enable") == 1;
}

} // namespace

void OSSInitPreferences()
{
    CoreReadPollingInterval();
    CoreReadFabricScanningSetting();
}

std::int32_t CoreGetPollingInterval()
{
    return g_pollingInterval;
}

bool CoreIsFabricScanningEnabled()
{
    return g_fabricScanningEnabled;
}

std::string PrefMakeTargetBeaconKey(std::uint32_t instance, const Wwn& portWWN)
{
    return FormatText("node.agent.target.beacon.%u.%s", instance, HexText(portWWN, HexStyle::plain).c_str());
}

std::optional<std::string> PrefGetTextProperty(const std::string& key, const char* fallback)
{
    const File file = PrefOpenPreferenceFile();
    if (!file) {
        return std::nullopt;
    }
    return PrefGetProperty(file, key).value_or(fallback);
}

std::optional<std::int32_t> PrefGetIntProperty(const std::string& key)
{
    const auto text = PrefGetTextProperty(key, "0");
    return text ? std::optional(LeadingDecimal(*text)) : std::nullopt;
}

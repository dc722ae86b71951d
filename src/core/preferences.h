// The agent settings in "agent.properties".
#pragma once

#include "devlib/blocks.h"

#include <cstdint>
#include <optional>
#include <string>

/// Reads the two settings that hold until the next start. Only while there is no polling thread.
void OSSInitPreferences();

/// In seconds.
std::int32_t CoreGetPollingInterval();
bool CoreIsFabricScanningEnabled();

std::string PrefMakeTargetBeaconKey(std::uint32_t instance, const Wwn& portWWN);

// These read the file anew. They give nothing, after a log line, when it cannot be opened; a missing key gives the
// fallback, or 0.
std::optional<std::string> PrefGetTextProperty(const std::string& key, const char* fallback);
std::optional<std::int32_t> PrefGetIntProperty(const std::string& key);

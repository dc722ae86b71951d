// The core message log: one line for each call, opened and closed each time. Any thread may write.
#pragma once

#include <cstdint>

enum class LogLevel : std::int32_t { info = 1, warning = 2, error = 3, debug = 100 };

/// Creates the log or empties it. Lines written before this are lost.
void InitializeCoreMessagesFile();

/// A message is cut after 511 characters.
[[gnu::format(printf, 2, 3)]] void CoreLog(LogLevel level, const char* format, ...) noexcept;

#include "core/core_log.h"

#include "core/file.h"

#include <array>
#include <cstdarg>
#include <mutex>

namespace {

// The last lock that any thread takes.
std::mutex g_coreLogLock;
const char* g_coreLogPath = "";

const char* CoreLogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return "Info";
    case LogLevel::warning:
        return "Warning";
    case LogLevel::error:
        return "Error";
    case LogLevel::debug:
        return "Debug";
    }
    return "Unknown";
}

void CoreWriteLogLine(LogLevel level, const char* message)
{
    const std::lock_guard lock(g_coreLogLock);
    if (const File log = OpenFile(g_coreLogPath, "a")) {
        std::fprintf(log.get(), "%s: %s\n", CoreLogLevelName(level), message);
    }
}

} // namespace

void InitializeCoreMessagesFile()
{
    const std::lock_guard lock(g_coreLogLock);
    g_coreLogPath = "Varnel_FC_HBACoreMessages.log";
    OpenFile(g_coreLogPath, "w");
}

void CoreLog(LogLevel level, const char* format, ...) noexcept
{
    std::array<char, 512> message{};
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message.data(), message.size(), format, arguments);
    va_end(arguments);
    CoreWriteLogLine(level, message.data());
}

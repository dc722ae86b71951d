// The surroundings that the provider finds in a test: a directory, a host, a clock and a fabric of the test's own.
#pragma once

#include "support/process_state.h"
#include "support/temporary_directory.h"

#include <fabric/control.h>
#include <win32_control.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr const char* traceLog = "Varnel_FC_HBAProvider.log";
inline constexpr const char* coreLog = "Varnel_FC_HBACoreMessages.log";

/// The whole file, with its lines ended as on POSIX; empty if there is none.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view text);

std::vector<std::string> linesOf(const std::string& text);

/// What has been written to the log since it was last taken. Only while no other thread writes to it.
std::string takeLog(const char* name);

/// What the process prints on standard output while `action` runs.
std::string standardOutputOf(const std::function<void()>& action);

/// A temporary copy of examples/two-cards, which is the current directory for as long as this object lives. The
/// fabric follows the copy's fabric.json until the test sets another.
class ExampleDirectory {
public:
    ExampleDirectory();

private:
    TemporaryDirectory m_directory;
};

/// That directory, on a host "testhost" at 192.0.2.7 whose clock is fake and which has no console to interrupt. At its
/// end the test must have closed every file that it opened, ended every thread that it started and unloaded every
/// library that it loaded, on whatever path it took.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();

private:
    ExampleDirectory m_directory;
    /// From the moment that the host is set up until it is put back.
    std::optional<LeftoversCheck> m_leftovers;
};

/// Lets that much time pass for the polling thread, and waits until it has done all that falls into it.
/// Throws if the thread does not come to rest.
void advance(std::chrono::seconds time);

/// With the example's polling interval, exactly one poll.
inline void pollOnce()
{
    advance(std::chrono::seconds(3));
}

} // namespace support

// A program that this one starts, on POSIX and on Windows alike.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The path of this program.
std::filesystem::path thisProgram();

/// Its standard input reads nothing, and its standard output goes to a file. Its standard error is this process's, or
/// with `readErrors` a pipe that only this process reads. Its children may inherit that pipe, and it closes once they
/// and it have all ended, as a test runner's does.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& output, bool readErrors);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { end(); }

    /// Ends it if it still runs.
    void end();

    /// The rest of the first line that it writes on standard error beginning with `start`, if that comes within the
    /// time.
    std::optional<std::string> errorLineWithin(std::string_view start, std::chrono::milliseconds time);
    /// Whether its standard error closes within that time.
    bool errorsCloseWithin(std::chrono::milliseconds time);
    /// What it has written on standard error so far.
    const std::string& errors() const { return m_errors; }

    /// Its exit status, if it ends within that time.
    std::optional<int> endWithin(std::chrono::milliseconds time);

private:
    /// Reads standard error until `done` holds, it closes, or the time is up. Returns whether `done` holds.
    bool readErrorsUntil(const std::function<bool()>& done, std::chrono::milliseconds time);
    /// Reads what has come, waiting a little for it. False once the pipe is closed.
    bool readSomeErrors();

    std::string m_errors;
    bool m_errorsClosed = false;
#ifdef _WIN32
    void* m_process = nullptr;
    void* m_errorPipe = nullptr;
#else
    int m_id = 0;
    int m_errorPipe = -1;
#endif
};

/*
 * Starts a program, collects its standard error and sees it to its end, with one implementation on
 * the Windows API and one on POSIX. The reading loop is common to both: readSomeErrors appends a
 * chunk to m_errors, and the callers test that text or m_errorsClosed. Nothing reads in the
 * background, so the text grows only during errorLineWithin and errorsCloseWithin, which need a
 * pipe made with readErrors. Last, endWithin collects the exit status, and end kills what still
 * runs and releases the handles.
 */
#include "child_process.h"

#include "support/bounded_wait.h"
#include "support/eventually.h"
#include "support/null_device.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

std::optional<std::string> ChildProcess::errorLineWithin(std::string_view start, std::chrono::milliseconds time)
{
    std::optional<std::string> rest;
    // Searches from the beginning each time, so a line that an earlier call read is still found.
    // Only lines with their newline count: with the start "hangs in ", the text "hangs in /tm"
    // does not match yet, which keeps a half-read path from being returned.
    const auto complete = [&] {
        const std::string_view errors = m_errors;
        for (std::size_t begin = 0, end = errors.find('\n'); end != std::string_view::npos;
             begin = end + 1, end = errors.find('\n', begin)) {
            if (const std::string_view line = errors.substr(begin, end - begin); line.starts_with(start)) {
                rest = line.substr(start.size());
                return true;
            }
        }
        return false;
    };
    readErrorsUntil(complete, time);
    return rest;
}

bool ChildProcess::errorsCloseWithin(std::chrono::milliseconds time)
{
    return readErrorsUntil([this] { return m_errorsClosed; }, time);
}

bool ChildProcess::readErrorsUntil(const std::function<bool()>& done, std::chrono::milliseconds time)
{
    static_cast<void>(support::eventually(
        [&] {
            // Once the pipe has closed, it is not read again.
            m_errorsClosed = m_errorsClosed || !readSomeErrors();
            return m_errorsClosed || done();
        },
        time));
    // Asks again, because the loop also stops when the pipe closes or the time is up.
    return done();
}

#ifdef _WIN32

namespace {

/// For a handle that a child inherits.
SECURITY_ATTRIBUTES inherited()
{
    return {.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
}

HANDLE openForChild(const fs::path& path, DWORD access, DWORD creation)
{
    SECURITY_ATTRIBUTES inherit = inherited();
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open " + path.string());
    }
    return file;
}

/// Windows hands a program its arguments as one line, which the C runtime splits at blanks outside quotes.
std::wstring commandLine(const std::vector<std::string>& command)
{
    std::wstring line;
    for (const std::string& word : command) {
        // The quotes keep a word with blanks whole: the words "a b" and "c" become the line "a b"
        // "c".
        line += (line.empty() ? L"\"" : L" \"") + fs::path(word).wstring() + L"\"";
    }
    return line;
}

} // namespace

fs::path thisProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const fs::path& output, bool readErrors)
{
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (readErrors) {
        SECURITY_ATTRIBUTES inherit = inherited();
        if (CreatePipe(&m_errorPipe, &errors, &inherit, 0) == FALSE) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "cannot make a pipe");
        }
        // CreatePipe made both ends inheritable. The child must not get the reading end, which
        // belongs to this process alone.
        SetHandleInformation(m_errorPipe, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = openForChild(support::nullDevice, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = openForChild(output, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = errors;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets a modifiable buffer. As no
    // application name is passed, the first word names the program.
    std::wstring line = commandLine(command);
    const BOOL done =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    // Saved at once, since the CloseHandle calls below may change the last error.
    const DWORD error = GetLastError();
    // Only the child holds them now, so that the pipe closes once the child and its own children have ended.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    // Without a pipe, this is the process's own standard error, which must stay open.
    if (readErrors) {
        CloseHandle(errors);
    }
    if (done == FALSE) {
        throw std::system_error(static_cast<int>(error), std::system_category(), "cannot run " + command.at(0));
    }
    CloseHandle(started.hThread);
    m_process = started.hProcess;
}

void ChildProcess::end()
{
    if (m_process != nullptr) {
        TerminateProcess(m_process, EXIT_FAILURE);
        // TerminateProcess only starts the ending, so the wait is what makes sure that the process
        // is gone.
        support::bounded("a child process's end", [this] { WaitForSingleObject(m_process, INFINITE); });
        CloseHandle(m_process);
        m_process = nullptr;
    }
    if (m_errorPipe != nullptr) {
        CloseHandle(m_errorPipe);
        m_errorPipe = nullptr;
    }
}

std::optional<int> ChildProcess::endWithin(std::chrono::milliseconds time)
{
    DWORD status = 0;
    // The process handle stays open afterwards, for end to close.
    if (WaitForSingleObject(m_process, static_cast<DWORD>(time.count())) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(m_process, &status) == FALSE) {
        return std::nullopt;
    }
    return static_cast<int>(status);
}

bool ChildProcess::readSomeErrors()
{
    DWORD available = 0;
    // Fails once every process that could write to the pipe has ended.
    if (PeekNamedPipe(m_errorPipe, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
        return false;
    }
    // Peeking does not block, so this short sleep keeps the caller's loop from spinning. An empty
    // pipe still counts as open.
    if (available == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }
    // Asks for no more than has already arrived, so that ReadFile does not wait for more.
    std::string chunk(available, '\0');
    DWORD read = 0;
    if (ReadFile(m_errorPipe, chunk.data(), available, &read, nullptr) == FALSE) {
        return false;
    }
    chunk.resize(read);
    // The C library ends each line of a text stream with CR LF.
    std::erase(chunk, '\r');
    m_errors += chunk;
    return true;
}

#else

fs::path thisProgram()
{
    return fs::read_symlink("/proc/self/exe");
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const fs::path& output, bool readErrors)
{
    int pipe[2] = {-1, -1};
    // With O_CLOEXEC neither end survives into the child by itself; the copy that adddup2 makes as
    // its standard error does.
    if (readErrors && pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, support::nullDevice, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (readErrors) {
        posix_spawn_file_actions_adddup2(&files, pipe[1], STDERR_FILENO);
    }
    // The argument array takes pointers to modifiable characters, so it points into this copy,
    // which must outlive the spawn.
    std::vector<std::string> words = command;
    std::vector<char*> arguments;
    arguments.reserve(words.size() + 1);
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    // A null pointer marks the end of the argument array.
    arguments.push_back(nullptr);
    // Returns the error number instead of setting errno, so the calls below cannot disturb it.
    const int error = posix_spawn(&m_id, arguments[0], &files, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // Only the child holds it now, so that the pipe closes once the child and its own children have ended.
    if (readErrors) {
        close(pipe[1]);
        m_errorPipe = pipe[0];
    }
    if (error != 0) {
        m_id = 0;
        throw std::system_error(error, std::generic_category(), "cannot run " + command.at(0));
    }
}

void ChildProcess::end()
{
    if (m_id != 0) {
        kill(m_id, SIGKILL);
        // Waiting also reaps the process, which would otherwise stay as a zombie.
        support::bounded("a child process's end", [this] { waitpid(m_id, nullptr, 0); });
        m_id = 0;
    }
    if (m_errorPipe >= 0) {
        close(m_errorPipe);
        m_errorPipe = -1;
    }
}

std::optional<int> ChildProcess::endWithin(std::chrono::milliseconds time)
{
    int status = 0;
    if (!support::eventually([&] { return waitpid(m_id, &status, WNOHANG) == m_id; }, time)) {
        return std::nullopt;
    }
    // The process has been reaped and its id may be reused, so end must no longer signal it.
    m_id = 0;
    // A signal's number is added to 128, as shells do: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::readSomeErrors()
{
    pollfd ready{.fd = m_errorPipe, .events = POLLIN, .revents = 0};
    // Waits at most 10 ms. No data in that time is not a closed pipe, so the caller goes on.
    if (poll(&ready, 1, 10) <= 0) {
        return true;
    }
    char chunk[4096];
    const ssize_t read = ::read(m_errorPipe, chunk, sizeof chunk);
    // Poll also wakes when the last writer has gone; read then returns 0, the end of the stream.
    if (read <= 0) {
        return false;
    }
    m_errors.append(chunk, static_cast<std::size_t>(read));
    return true;
}

#endif

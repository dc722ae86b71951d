#include "support/sandbox.h"

#include "support/bounded_wait.h"
#include "support/null_device.h"

#ifdef _WIN32
#include <winsock2.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace support {
namespace {

/// Standard output as a file, for as long as the object lives. Should a bound end the program meanwhile, what the file
/// holds goes to standard output as it was, since it may tell where the test hung.
class RedirectedOutput {
public:
    explicit RedirectedOutput(const char* path) : m_path(fs::absolute(path)), m_original(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        std::FILE* file = std::fopen(path, "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;
    ~RedirectedOutput() { std::fflush(stdout); }

private:
    void restore() const
    {
        dup2(m_original, STDOUT_FILENO);
        close(m_original);
    }

    /// The hung thread may hold the lock of stdout, and then what it has buffered stays there. What the test's threads
    /// print from now on is no longer the test's, and goes nowhere. The file is closed then, since Windows removes
    /// none that is open.
    void restoreWhenHung() const
    {
        flushWithin(std::chrono::seconds(1));
        const int nowhere = open(nullDevice, O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
        const std::string text =
            "\nWhat the test printed on standard output:\n" + readFile(m_path) + "(the end of what the test printed)\n";
        if (write(m_original, text.data(), static_cast<unsigned>(text.size())) < 0) {
            std::fputs("The test's standard output is lost.\n", stderr);
        }
    }

    static void flushWithin(std::chrono::milliseconds time)
    {
        const auto flushed = std::make_shared<std::promise<void>>();
        std::thread([flushed] {
            std::fflush(stdout);
            flushed->set_value();
        }).detach();
        flushed->get_future().wait_for(time);
    }

    fs::path m_path;
    int m_original;
    Undo m_restoration{[this] { restore(); }, [this] { restoreWhenHung(); }};
};

/// A file's lines as the program wrote them. On Windows the C library ends each line of a text file with CR LF.
std::string linesAsWritten(std::string text)
{
#ifdef _WIN32
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 1)) {
        text.erase(end, 1);
    }
#endif
    return text;
}

} // namespace

std::string readFile(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return linesAsWritten(text.str());
}

void writeFile(const fs::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string takeLog(const char* name)
{
    std::string text = readFile(name);
    fs::remove(name);
    return text;
}

std::string standardOutputOf(const std::function<void()>& action)
{
    constexpr const char* file = "standard-output.txt";
    {
        const RedirectedOutput redirected(file);
        action();
    }
    return takeLog(file);
}

ExampleDirectory::ExampleDirectory()
{
    fs::copy(EXAMPLE_DIR, fs::current_path());
    fabric::reset();
}

Sandbox::Sandbox()
{
#ifdef _WIN32
    // A server has Windows Sockets running before it loads the provider, and the provider relies on that; the core's
    // tests run without a server. Our layer needs no start.
    WSADATA sockets{};
    if (WSAStartup(MAKEWORD(2, 2), &sockets) != 0) {
        throw std::runtime_error("cannot start Windows Sockets");
    }
#endif
    win32::reset();
    win32::useFakeClock();
    win32::setComputer("testhost", {192, 0, 2, 7});
    win32::failCall(win32::Call::generateConsoleCtrlEvent);
    m_leftovers.emplace();
}

Sandbox::~Sandbox()
{
    m_leftovers.reset();
    win32::reset();
    fabric::reset();
#ifdef _WIN32
    WSACleanup();
#endif
}

void advance(std::chrono::seconds time)
{
    win32::skipPauses(time);
    // A polling thread that does not come to rest is hung, and the provider's stop would wait for it.
    if (!bounded("the polling thread to come to rest", win32::awaitPause)) {
        throw std::runtime_error("the polling thread did not come to rest");
    }
}

} // namespace support

#include "support/sandbox.h"

#ifdef _WIN32
#include <winsock2.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace support {
namespace {

class RedirectedOutput {
public:
    explicit RedirectedOutput(const char* path) : m_original(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        std::FILE* file = std::fopen(path, "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;
    ~RedirectedOutput()
    {
        std::fflush(stdout);
        dup2(m_original, STDOUT_FILENO);
        close(m_original);
    }

private:
    int m_original;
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
}

Sandbox::~Sandbox()
{
    win32::reset();
    fabric::reset();
#ifdef _WIN32
    WSACleanup();
#endif
}

void advance(std::chrono::seconds time)
{
    win32::skipPauses(time);
    if (!win32::awaitPause()) {
        throw std::runtime_error("the polling thread did not come to rest");
    }
}

} // namespace support

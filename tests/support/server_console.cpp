#include "support/server_console.h"

#include <win32_control.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace support {
namespace {

std::atomic<int> g_interrupts;

} // namespace

int ServerConsole::interruptsReached() const
{
    return g_interrupts;
}

#ifdef _WIN32

namespace {

// What the console was before ServerConsole. AllocConsole puts its own in place of the standard handles, and
// FreeConsole closes those.
bool g_consoleWasShared = false;
bool g_consoleIsOurOwn = false;
constexpr std::array<DWORD, 3> standardStreams = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
std::array<HANDLE, 3> g_standardHandles{};
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

/// Ends the process with the exception's code. Otherwise Wine's debugger takes the fault, and it has let this program
/// end with status 0 when a console handler's thread faulted.
LONG WINAPI onFault(EXCEPTION_POINTERS* fault)
{
    const EXCEPTION_RECORD& what = *fault->ExceptionRecord;
    std::fprintf(stderr, "exception %#lx at %p on thread %lu\n", what.ExceptionCode, what.ExceptionAddress,
                 GetCurrentThreadId());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), what.ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI onServersConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT) {
        return FALSE;
    }
    ++g_interrupts;
    return TRUE;
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

} // namespace

ServerConsole::ServerConsole()
{
    g_interrupts = 0;
    // None without a console. Wine leaves a program without one something that AllocConsole takes for a console, and
    // FreeConsole lets go of.
    std::array<DWORD, 2> attached{};
    const DWORD processes = GetConsoleProcessList(attached.data(), static_cast<DWORD>(attached.size()));
    g_consoleWasShared = processes > 1;
    g_consoleIsOurOwn = processes != 1;
    if (g_consoleIsOurOwn) {
        std::ranges::transform(standardStreams, g_standardHandles.begin(), GetStdHandle);
        FreeConsole();
        if (!AllocConsole()) {
            fail("no console of this process's own");
        }
    }
    g_previousFilter = SetUnhandledExceptionFilter(onFault);
    // The process may have been started with CTRL-C ignored, as a new process group is.
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (!SetConsoleCtrlHandler(onServersConsoleEvent, TRUE)) {
        fail("no console handler");
    }
}

ServerConsole::~ServerConsole()
{
    SetConsoleCtrlHandler(onServersConsoleEvent, FALSE);
    SetUnhandledExceptionFilter(g_previousFilter);
    if (g_consoleIsOurOwn) {
        FreeConsole();
        if (g_consoleWasShared) {
            AttachConsole(ATTACH_PARENT_PROCESS);
        } else {
            for (std::size_t stream = 0; stream < standardStreams.size(); ++stream) {
                SetStdHandle(standardStreams[stream], g_standardHandles[stream]);
            }
        }
    }
}

void ServerConsole::pressCtrlC()
{
    // The steering reaches this program's calls as well, and a sandbox fails this one, since the provider is to find
    // no console. The key is the test's, not the provider's; after it the call fails again, as in the sandbox.
    win32::failCall(win32::Call::generateConsoleCtrlEvent, 0);
    const BOOL pressed = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    win32::failCall(win32::Call::generateConsoleCtrlEvent);
    if (!pressed) {
        fail("no CTRL-C");
    }
}

#else

namespace {

struct sigaction g_previousDisposition {};

void onInterrupt(int)
{
    ++g_interrupts;
}

} // namespace

ServerConsole::ServerConsole()
{
    g_interrupts = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigaction(SIGINT, &action, &g_previousDisposition);
}

ServerConsole::~ServerConsole()
{
    sigaction(SIGINT, &g_previousDisposition, nullptr);
}

void ServerConsole::pressCtrlC()
{
    std::raise(SIGINT);
}

#endif

} // namespace support

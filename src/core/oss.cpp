#include "core/oss.h"

#include "core/core_log.h"
#include "core/text.h"

#include <winsock2.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <utility>

namespace {

HANDLE g_hCoreMutex = nullptr;
HANDLE g_hStopEvent = nullptr;
std::atomic<bool> g_ossRunning = true;

void LogLastError(const char* operation)
{
    constexpr DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char* message = nullptr;
    FormatMessageA(flags, nullptr, GetLastError(), 0, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    CoreLog(LogLevel::error, "%s: Failed with (%s)", operation, message != nullptr ? message : "");
    LocalFree(message);
}

std::string OSSGetComputerName()
{
    std::array<char, 129> name{};
    auto size = static_cast<DWORD>(name.size());
    return GetComputerNameA(name.data(), &size) ? FieldText(name) : "<unknown>";
}

} // namespace

bool OSSInitCriticalSection()
{
    g_hCoreMutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (g_hCoreMutex == nullptr) {
        LogLastError("OSSInitCriticalSection");
    }
    return g_hCoreMutex != nullptr;
}

void OSSDeleteCriticalSection()
{
    if (!CloseHandle(std::exchange(g_hCoreMutex, nullptr))) {
        LogLastError("OSSDeleteCriticalSection");
    }
}

void OSSEnterCriticalSection()
{
    switch (WaitForSingleObject(g_hCoreMutex, INFINITE)) {
    case WAIT_OBJECT_0:
        break;
    case WAIT_TIMEOUT:
        CoreLog(LogLevel::error, "OSSEnterCriticalSection: Time-out interval has elapsed - SHOULD NOT HAPPEN!");
        break;
    case WAIT_ABANDONED:
        CoreLog(LogLevel::error,
                "OSSEnterCriticalSection: Received ownership of the abandoned mutex object - SHOULD NOT HAPPEN!");
        break;
    default:
        LogLastError("OSSEnterCriticalSection");
    }
}

void OSSLeaveCriticalSection()
{
    if (!ReleaseMutex(g_hCoreMutex)) {
        LogLastError("OSSLeaveCriticalSection");
    }
}

bool OSSInitRunFlag()
{
    g_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_ossRunning = g_hStopEvent != nullptr;
    return g_ossRunning;
}

void OSSDeleteRunFlag()
{
    if (g_hStopEvent != nullptr) {
        CloseHandle(std::exchange(g_hStopEvent, nullptr));
    }
}

bool OSSIsRunning()
{
    return g_ossRunning;
}

void OSSStop()
{
    g_ossRunning = false;
    if (g_hStopEvent != nullptr) {
        SetEvent(g_hStopEvent);
    }
}

void OSSSleep(std::uint32_t seconds)
{
    WaitForSingleObject(g_hStopEvent, seconds * 1000);
}

Stopwatch::Stopwatch() : m_lastTick(GetTickCount()) {}

std::int64_t Stopwatch::seconds()
{
    // The unsigned difference is right across the tick count's wrap.
    const std::uint32_t tick = GetTickCount();
    m_milliseconds += tick - std::exchange(m_lastTick, tick);
    return m_milliseconds / 1000;
}

OSSHostAddress OSSGetHostAddress()
{
    std::string name = OSSGetComputerName();
    const hostent* host = gethostbyname(name.c_str());
    if (host == nullptr || host->h_addr_list[0] == nullptr || (host->h_length != 4 && host->h_length != 6)) {
        return {std::move(name), HostAddressKind::computerName};
    }

    std::string text;
    for (const char byte : std::span(host->h_addr_list[0], host->h_length)) {
        text += FormatText("%s%u", text.empty() ? "" : ".", static_cast<unsigned char>(byte));
    }
    return {std::move(text), host->h_length == 4 ? HostAddressKind::fourBytes : HostAddressKind::sixBytes};
}

bool OSSIsWow64()
{
    // Looked up at run time, since the oldest supported versions of Windows lack it.
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process");
    BOOL wow64 = FALSE;
    if (found != nullptr) {
        reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void (*)()>(found))(GetCurrentProcess(), &wow64);
    }
    return wow64 != FALSE;
}

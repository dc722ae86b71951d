// Windows' own calls as a test steers them. Each replacement forwards to the call and adds what win32_control.h
// promises; those that a test may fail fail first.
#include "replacements.h"

#include "handle_table.h"
#include "steering.h"

#include <algorithm>

namespace win32 {
namespace {

/// The handles that the replaced calls created and that CloseHandle has not yet closed, with the call that made each.
HandleTable<Call>& handles()
{
    return handleTable<Call>();
}

HANDLE opened(Call call, HANDLE handle)
{
    if (handle != nullptr) {
        handles().add(handle, call);
    }
    return handle;
}

HANDLE WINAPI createMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    const Call call = Call::createMutex;
    return isToFail(call) ? nullptr : opened(call, CreateMutexA(attributes, initialOwner, name));
}

BOOL WINAPI releaseMutex(HANDLE mutex)
{
    return isToFail(Call::releaseMutex) ? FALSE : ReleaseMutex(mutex);
}

HANDLE WINAPI createSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    const Call call = Call::createSemaphore;
    return isToFail(call) ? nullptr : opened(call, CreateSemaphoreA(attributes, initialCount, maximumCount, name));
}

HANDLE WINAPI createEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    const Call call = Call::createEvent;
    return isToFail(call) ? nullptr : opened(call, CreateEventA(attributes, manualReset, initialState, name));
}

HANDLE WINAPI createThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    const Call call = Call::createThread;
    return isToFail(call) ? nullptr
                          : opened(call, CreateThread(attributes, stackSize, start, parameter, flags, threadId));
}

/// Under the fake clock a wait with a time-out is a pause, which looks at the object now and then.
DWORD WINAPI waitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    const bool isSemaphore = handles().find(handle) == Call::createSemaphore;
    if (isToFail(Call::waitForSingleObject) || (isSemaphore && isToFail(Call::waitForSemaphore))) {
        return WAIT_FAILED;
    }
    const auto start = fakeTime();
    if (!start || milliseconds == INFINITE) {
        return WaitForSingleObject(handle, milliseconds);
    }
    DWORD result = WaitForSingleObject(handle, 0);
    pauseUntil(
        *start + milliseconds, [&] { return result != WAIT_TIMEOUT; },
        [&] { result = WaitForSingleObject(handle, 1); });
    return result;
}

BOOL WINAPI closeHandle(HANDLE handle)
{
    // Forgotten first: once closed, the same value may be given to a handle that another thread creates.
    handles().remove(handle);
    return CloseHandle(handle);
}

DWORD WINAPI getTickCount()
{
    const auto now = fakeTime();
    return now ? static_cast<DWORD>(*now) : GetTickCount();
}

BOOL WINAPI generateConsoleCtrlEvent(DWORD event, DWORD processGroupId)
{
    return isToFail(Call::generateConsoleCtrlEvent) ? FALSE : GenerateConsoleCtrlEvent(event, processGroupId);
}

BOOL WINAPI getComputerName(LPSTR buffer, LPDWORD size)
{
    if (isToFail(Call::getComputerName)) {
        return FALSE;
    }
    const auto computer = fakeComputer();
    return computer ? giveComputerName(computer->name.data(), buffer, size) : GetComputerNameA(buffer, size);
}

/// Like every call of Windows Sockets, it fails until the process has started them.
bool areSocketsStarted()
{
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (probe == INVALID_SOCKET) {
        return WSAGetLastError() != WSANOTINITIALISED;
    }
    closesocket(probe);
    return true;
}

hostent* WSAAPI resolve(const char* name)
{
    const auto fake = resolveOnFakeComputer(name);
    if (!fake) {
        return gethostbyname(name);
    }
    return areSocketsStarted() ? *fake : nullptr;
}

BOOL WINAPI getVersionEx(LPOSVERSIONINFOA version)
{
    if (isToFail(Call::getVersionEx)) {
        return FALSE;
    }
    const auto fake = giveFakeVersion(version);
    return fake ? *fake : GetVersionExA(version);
}

BOOL WINAPI isWow64Process(HANDLE process, PBOOL wow64)
{
    const auto fake = fakeWindowsVersion();
    if (!fake) {
        return IsWow64Process(process, wow64);
    }
    *wow64 = fake->wow64 ? TRUE : FALSE;
    return TRUE;
}

/// A module that looks a call up gets its replacement, as it would through its import table.
FARPROC WINAPI getProcAddress(HMODULE module, LPCSTR name)
{
    const auto found = GetProcAddress(module, name);
    const void* replacement = replacementOf(reinterpret_cast<const void*>(found));
    return replacement != nullptr ? reinterpret_cast<FARPROC>(const_cast<void*>(replacement)) : found;
}

/// The two have the same type, calling convention included.
template <class Function>
Replacement replace(Function* real, Function* replacement)
{
    return {reinterpret_cast<const void*>(real), reinterpret_cast<const void*>(replacement)};
}

} // namespace

std::span<const Replacement> replacements()
{
    // Read through this DLL's own import table, which holds the functions' addresses once it is loaded.
    static const Replacement all[] = {
        replace(&CreateMutexA, &createMutex),
        replace(&ReleaseMutex, &releaseMutex),
        replace(&CreateSemaphoreA, &createSemaphore),
        replace(&CreateEventA, &createEvent),
        replace(&CreateThread, &createThread),
        replace(&WaitForSingleObject, &waitForSingleObject),
        replace(&CloseHandle, &closeHandle),
        replace(&GetTickCount, &getTickCount),
        replace(&GenerateConsoleCtrlEvent, &generateConsoleCtrlEvent),
        replace(&GetComputerNameA, &getComputerName),
        replace(&gethostbyname, &resolve),
        replace(&GetVersionExA, &getVersionEx),
        replace(&IsWow64Process, &isWow64Process),
        replace(&GetProcAddress, &getProcAddress),
    };
    return all;
}

const void* replacementOf(const void* real)
{
    const auto all = replacements();
    const auto found = std::ranges::find(all, real, &Replacement::real);
    return found != all.end() ? found->replacement : nullptr;
}

void setLastError(DWORD error)
{
    SetLastError(error);
}

int openHandles()
{
    return handles().size();
}

} // namespace win32

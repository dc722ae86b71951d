// Error texts, the computer's name and address, and the version of Windows.
#include "internal.h"

#include <winsock2.h>

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace win32 {
namespace {

thread_local DWORD t_lastError = 0;

struct ErrorText {
    DWORD error;
    const char* text;
};

// Windows' texts of the errors that this layer gives, as Microsoft documents them; like Windows' own, each ends its
// line with CR LF.
constexpr ErrorText errorTexts[] = {
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller.\r\n"},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore.\r\n"},
};

char g_kernel32; // only its address counts

BOOL IsWow64Process(HANDLE, PBOOL wow64)
{
    const auto version = fakeWindowsVersion();
    *wow64 = version && version->wow64 ? TRUE : FALSE;
    return TRUE;
}

} // namespace

void setLastError(DWORD error)
{
    t_lastError = error;
}

} // namespace win32

using namespace win32;

DWORD GetLastError()
{
    return t_lastError;
}

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD, va_list*)
{
    constexpr DWORD required = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM;
    if ((flags & required) != required) {
        return failWith<DWORD>(ERROR_NOT_SUPPORTED);
    }
    const auto* known = std::ranges::find(errorTexts, messageId, &ErrorText::error);
    if (known == std::end(errorTexts)) {
        return failWith<DWORD>(ERROR_MR_MID_NOT_FOUND);
    }
    char* copy = strdup(known->text);
    if (copy == nullptr) {
        return failWith<DWORD>(ERROR_NOT_ENOUGH_MEMORY);
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really the address of a pointer.
    *reinterpret_cast<char**>(buffer) = copy;
    return static_cast<DWORD>(std::strlen(copy));
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    if (isToFail(Call::getComputerName)) {
        return FALSE;
    }
    decltype(Computer::name) name{};
    if (const auto computer = fakeComputer()) {
        name = computer->name;
    } else if (gethostname(name.data(), name.size() - 1) != 0) {
        return failWith(ERROR_GEN_FAILURE);
    }
    return giveComputerName(name.data(), buffer, size);
}

hostent* win32_gethostbyname(const char* name)
{
    if (const auto fake = resolveOnFakeComputer(name)) {
        return *fake;
    }
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) {
        return nullptr;
    }
    const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return resolvedTo(&address, sizeof address);
}

/// Fails unless a test says otherwise: this host has no Windows version to tell.
BOOL GetVersionExA(LPOSVERSIONINFOA version)
{
    if (isToFail(Call::getVersionEx)) {
        return FALSE;
    }
    const auto fake = giveFakeVersion(version);
    return fake ? *fake : failWith(ERROR_NOT_SUPPORTED);
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    const bool known = name != nullptr && std::string_view(name) == "kernel32";
    return known ? &g_kernel32 : failWith<HMODULE>(ERROR_MOD_NOT_FOUND);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module != &g_kernel32 || std::string_view(name) != "IsWow64Process") {
        return failWith<FARPROC>(ERROR_PROC_NOT_FOUND);
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(IsWow64Process));
}

HANDLE GetCurrentProcess()
{
    return currentProcess;
}

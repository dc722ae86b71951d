// The answers that the computer of a test's making gives: its name, its address and its version of Windows.
#include "steering.h"

#include <cstring>
#include <string_view>

namespace win32 {
namespace {

/// An answer of gethostbyname, with all that it points to.
struct Resolution {
    hostent entry;
    std::array<char*, 2> addresses;
    std::array<char, 16> address;

    // The entry points into this very object, so the object must stay where it is while the answer
    // is in use, and the next call overwrites it. The length may be at most 16, the size of the
    // buffer.
    hostent* of(const void* bytes, std::size_t length)
    {
        std::memcpy(address.data(), bytes, length);
        addresses = {address.data(), nullptr};
        entry = {.h_addrtype = AF_INET, .h_length = static_cast<short>(length), .h_addr_list = addresses.data()};
        return &entry;
    }
};

} // namespace

hostent* resolvedTo(const void* address, std::size_t length)
{
    thread_local Resolution answer;
    return answer.of(address, length);
}

BOOL giveComputerName(const char* name, LPSTR buffer, LPDWORD size)
{
    const auto length = static_cast<DWORD>(std::strlen(name));
    // On input the size counts the terminator, on success it does not. For "host", a size of 4
    // fails and becomes 5, while a size of 5 succeeds and becomes 4.
    if (length >= *size) {
        *size = length + 1;
        return failWith(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, name, length + 1);
    *size = length;
    return TRUE;
}

std::optional<hostent*> resolveOnFakeComputer(const char* name)
{
    const auto computer = fakeComputer();
    if (!computer) {
        return std::nullopt;
    }
    // The name must match exactly, case included. A null result means that the name is unknown
    // here, unlike the empty optional above, which means that there is no fake computer.
    const bool resolves = computer->addressLength > 0 && std::string_view(name) == computer->name.data();
    return resolves ? resolvedTo(computer->address.data(), computer->addressLength) : nullptr;
}

std::optional<BOOL> giveFakeVersion(LPOSVERSIONINFOA version)
{
    static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
    const auto fake = fakeWindowsVersion();
    if (!fake) {
        return std::nullopt;
    }
    const DWORD size = version->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        return failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    // Clears just the structure that the caller declared, 148 or 156 bytes. That wipes the size
    // field too, so it was read beforehand and is put back.
    std::memset(version, 0, size);
    version->dwOSVersionInfoSize = size;
    version->dwMajorVersion = fake->majorVersion;
    version->dwPlatformId = fake->platformId;
    return TRUE;
}

} // namespace win32

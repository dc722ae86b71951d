// The part of the Windows API that the provider calls, for POSIX hosts. Names, signatures and values are Windows' own;
// security attributes, object names and creation flags are not supported and must be null or zero.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define WINAPI

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using SIZE_T = std::size_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using PBOOL = BOOL*;
using LPLONG = LONG*;
using LPDWORD = DWORD*;
using HANDLE = void*;
using HMODULE = void*;
using HLOCAL = void*;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES*;
using FARPROC = std::intptr_t (*)();
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using PHANDLER_ROUTINE = BOOL (*)(DWORD);

#define FALSE 0
#define TRUE 1

// The same value as WAIT_FAILED, but this one is a timeout passed in and the other a result handed
// back.
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
// The wait succeeded all the same: the caller now owns the mutex and must release it.
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
// Given for a version structure of unknown size, whereas a computer name that does not fit gives
// ERROR_BUFFER_OVERFLOW.
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
// The release would have taken the semaphore past its maximum, and its count is unchanged.
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    // The caller fills this in before the call, since it tells which of the two structures the
    // pointer leads to.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    // Five DWORDs and these 128 bytes make 148.
    char szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// Adds 8 bytes, for 156 in all. As a derived structure its address converts to LPOSVERSIONINFOA
// without a cast.
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

extern "C" {

// The owner may take the mutex again without blocking, and must then release it as many times as
// it took it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
// With manual reset the event stays set after a wait, and nothing declared here resets it.
// Otherwise each successful wait clears it.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
// A timeout of 0 tests the object without blocking. Success is WAIT_OBJECT_0, which is zero, so
// the result must not be read as a BOOL.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Closing a thread's handle does not stop the thread.
BOOL CloseHandle(HANDLE handle);
// Wraps round after about 49.7 days, so compare times by unsigned subtraction: from 0xFFFFFFFB to
// 5 is 10 milliseconds.
DWORD GetTickCount();

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
BOOL GenerateConsoleCtrlEvent(DWORD event, DWORD processGroupId);

DWORD GetLastError();
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
HLOCAL LocalFree(HLOCAL memory);

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
BOOL GetVersionExA(LPOSVERSIONINFOA version);
HMODULE GetModuleHandleA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HANDLE GetCurrentProcess();

} // extern "C"

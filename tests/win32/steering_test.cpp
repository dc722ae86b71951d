// What a test can set up: failures, the fake clock, the computer and the version of Windows.
#include "support/bounded_wait.h"
#include "win32_test.h"

#include <winsock2.h>
#include <win32_control.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Windows' own name resolution needs Windows Sockets started, as a server starts them.
class Sockets {
public:
#ifdef _WIN32
    Sockets()
    {
        WSADATA sockets;
        WSAStartup(MAKEWORD(2, 2), &sockets);
    }
    Sockets(const Sockets&) = delete;
    Sockets& operator=(const Sockets&) = delete;
    ~Sockets()
    {
        WSACleanup();
    }
#endif
};

class Steering : public Win32Test {
protected:
    ~Steering() override { win32::reset(); }

    void TearDown() override { EXPECT_EQ(win32::openHandles(), 0); }

private:
    [[maybe_unused]] Sockets m_sockets;
};

/// Makes one use of the call, and closes what it made. True if it succeeded.
using Use = std::function<bool()>;

bool closed(HANDLE handle)
{
    return handle != nullptr && CloseHandle(handle);
}

DWORD WINAPI doNothing(LPVOID)
{
    return 0;
}

TEST_F(Steering, ACallFailsAsOftenAsSetAfterSucceedingAsOftenAsSet)
{
    HANDLE owned = CreateMutexA(nullptr, TRUE, nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const struct {
        win32::Call call;
        Use use;
    } calls[] = {
        {win32::Call::createMutex, [] { return closed(CreateMutexA(nullptr, FALSE, nullptr)); }},
        {win32::Call::releaseMutex,
         [owned] { return WaitForSingleObject(owned, 0) == WAIT_OBJECT_0 && ReleaseMutex(owned); }},
        {win32::Call::createSemaphore, [] { return closed(CreateSemaphoreA(nullptr, 0, 1, nullptr)); }},
        {win32::Call::createEvent, [] { return closed(CreateEventA(nullptr, FALSE, FALSE, nullptr)); }},
        {win32::Call::createThread,
         [] {
             HANDLE thread = CreateThread(nullptr, 0, doNothing, nullptr, 0, nullptr);
             return thread != nullptr &&
                    support::bounded("the thread's end", [thread] { return WaitForSingleObject(thread, INFINITE); }) ==
                        WAIT_OBJECT_0 &&
                    closed(thread);
         }},
        {win32::Call::waitForSingleObject, [event] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }},
        {win32::Call::getComputerName,
         [] {
             std::array<char, 256> name{};
             DWORD size = name.size();
             return GetComputerNameA(name.data(), &size) != FALSE;
         }},
        {win32::Call::getVersionEx,
         [] {
             OSVERSIONINFOA version{.dwOSVersionInfoSize = sizeof version};
             return GetVersionExA(&version) != FALSE;
         }},
    };
    win32::setWindowsVersion(VER_PLATFORM_WIN32_NT, 5, false);
    for (const auto& each : calls) {
        const auto name = testing::PrintToString(static_cast<int>(each.call));
        win32::failCall(each.call, 2, 1);
        EXPECT_TRUE(each.use()) << name;
        for (int time = 0; time < 2; ++time) {
            EXPECT_FALSE(each.use()) << name;
            EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE) << name;
        }
        EXPECT_TRUE(each.use()) << name;
    }

    // Succeeding, it would interrupt a test that runs in a console.
    win32::failCall(win32::Call::generateConsoleCtrlEvent);
    EXPECT_FALSE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(owned);
    CloseHandle(event);
}

TEST_F(Steering, UnderTheFakeClockATimedWaitIsAPauseThatEndsWhenAllowed)
{
    win32::useFakeClock();
    const DWORD start = GetTickCount();
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    support::Task timedOut("the end of a pause", [event] { return WaitForSingleObject(event, 5000); });
    ASSERT_TRUE(win32::awaitPause());
    win32::skipPauses(4999ms);
    ASSERT_TRUE(win32::awaitPause());
    EXPECT_EQ(GetTickCount(), start);
    win32::skipPauses(1ms);
    EXPECT_EQ(timedOut.get(), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), start + 5000);

    // One that the object ends early leaves the clock where it was.
    support::Task signalled("the end of a pause", [event] { return WaitForSingleObject(event, 1000); });
    ASSERT_TRUE(win32::awaitPause());
    SetEvent(event);
    EXPECT_EQ(signalled.get(), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), start + 5000);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(Steering, TheFakeComputerHasANameAndResolvesItAlone)
{
    win32::setComputer("steered", {192, 0, 2, 9});
    std::array<char, 8> name{};
    DWORD size = name.size();
    ASSERT_TRUE(GetComputerNameA(name.data(), &size));
    EXPECT_EQ(std::string(name.data()), "steered");
    EXPECT_EQ(size, 7U);

    const hostent* host = gethostbyname("steered");
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->h_length, 4);
    const auto* address = reinterpret_cast<const std::uint8_t*>(host->h_addr_list[0]);
    EXPECT_EQ(std::vector(address, address + 4), (std::vector<std::uint8_t>{192, 0, 2, 9}));
    EXPECT_EQ(host->h_addr_list[1], nullptr);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);

    win32::setComputer("steered", {});
    EXPECT_EQ(gethostbyname("steered"), nullptr);
}

#ifdef _WIN32
using SteeringOnWindows = Win32Test;

TEST_F(SteeringOnWindows, TheFakeComputerResolvesNothingBeforeWindowsSocketsStartLikeTheRealOne)
{
    for (const bool fake : {false, true}) {
        if (fake) {
            win32::setComputer("steered", {192, 0, 2, 9});
        }
        EXPECT_EQ(gethostbyname("steered"), nullptr);
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    }
    win32::reset();
}
#endif

/// Both the fake computer's name and the real one.
TEST_F(Steering, TheComputerNameTakesABufferWithRoomForItsEnd)
{
    for (const bool fake : {false, true}) {
        if (fake) {
            win32::setComputer("steered", {});
        }
        std::array<char, 256> whole{};
        DWORD length = whole.size();
        ASSERT_TRUE(GetComputerNameA(whole.data(), &length));

        std::array<char, 256> name{};
        DWORD size = length;
        EXPECT_FALSE(GetComputerNameA(name.data(), &size));
        EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
        EXPECT_EQ(size, length + 1);
        EXPECT_TRUE(GetComputerNameA(name.data(), &size));
        EXPECT_EQ(size, length);
        EXPECT_EQ(std::string(name.data()), whole.data());
    }
}

TEST_F(Steering, TheFakeVersionOfWindowsAnswersBothRecordsAndTheLookUpOfIsWow64Process)
{
    using IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
#ifdef _WIN32
    // Windows' own answer to a record of the wrong size, which its documentation leaves open and the fake one follows.
    OSVERSIONINFOA wrongSize{.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA) - 1};
    EXPECT_FALSE(GetVersionExA(&wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
#endif
    for (const bool wow64 : {false, true}) {
        win32::setWindowsVersion(1, 4, wow64);
        OSVERSIONINFOEXA version{};
        for (const DWORD recordSize : {DWORD{sizeof(OSVERSIONINFOA)}, DWORD{sizeof(OSVERSIONINFOEXA)}}) {
            version.dwOSVersionInfoSize = recordSize;
            ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version))) << recordSize;
            EXPECT_EQ(version.dwPlatformId, 1U);
            EXPECT_EQ(version.dwMajorVersion, 4U);
            EXPECT_EQ(version.dwOSVersionInfoSize, recordSize);
        }
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA) - 1;
        EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version)));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

        const auto found = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process");
        ASSERT_NE(found, nullptr);
        BOOL answer = !wow64;
        EXPECT_TRUE(
            reinterpret_cast<IsWow64Process>(reinterpret_cast<void (*)()>(found))(GetCurrentProcess(), &answer));
        EXPECT_EQ(answer != FALSE, wow64);
    }
}

TEST_F(Steering, AResetLeavesNothingSetUp)
{
    win32::setComputer("steered", {192, 0, 2, 9});
    win32::useFakeClock();
    win32::failCall(win32::Call::createEvent);
    win32::reset();

    std::array<char, 256> name{};
    DWORD size = name.size();
    ASSERT_TRUE(GetComputerNameA(name.data(), &size));
    EXPECT_NE(std::string(name.data()), "steered");
    EXPECT_TRUE(closed(CreateEventA(nullptr, FALSE, FALSE, nullptr)));
    const DWORD start = GetTickCount();
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    EXPECT_NE(GetTickCount(), start);
    CloseHandle(event);
}

} // namespace

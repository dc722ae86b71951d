#include <win32_control.h>
#include <windows.h>

#include "support/bounded_wait.h"
#include "win32_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>

namespace {

using support::bounded;

template <class Work>
auto onAnotherThread(Work work)
{
    return support::Task("the other thread", work).get();
}

class Synchronization : public Win32Test {
    void TearDown() override { EXPECT_EQ(win32::openHandles(), 0); }
};

TEST_F(Synchronization, AMutexIsItsOwnersUntilReleasedAsOftenAsItWasTaken)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    const auto isFree = [mutex] { return WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 && ReleaseMutex(mutex); };
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(onAnotherThread([mutex] { return ReleaseMutex(mutex) ? 0 : GetLastError(); }), ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(onAnotherThread(isFree));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_TRUE(onAnotherThread(isFree));
    CloseHandle(mutex);
}

TEST_F(Synchronization, AMutexWhoseOwnerEndedIsAbandonedToTheNextThreadThatWaits)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_EQ(onAnotherThread([mutex] { return WaitForSingleObject(mutex, 0); }), WAIT_OBJECT_0);
    EXPECT_EQ(bounded("the abandoned mutex", [mutex] { return WaitForSingleObject(mutex, INFINITE); }), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_TRUE(
        onAnotherThread([mutex] { return WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 && ReleaseMutex(mutex); }));
    CloseHandle(mutex);
}

TEST_F(Synchronization, ASemaphoreCountsBetweenZeroAndItsMaximum)
{
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);

    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    LONG previous = 0;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    for (const DWORD expected : std::initializer_list<DWORD>{WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_TIMEOUT}) {
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), expected);
    }

    EXPECT_FALSE(ReleaseMutex(semaphore));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(semaphore);
}

TEST_F(Synchronization, TheProcessPseudoHandleNeedsNoClosingAndIsNotSignalledWhileItRuns)
{
    for (int time = 0; time < 2; ++time) {
        EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    }
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), WAIT_TIMEOUT);
    EXPECT_FALSE(SetEvent(GetCurrentProcess()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Synchronization, AClosedHandleIsNoLongerValid)
{
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(win32::openHandles(), 1);
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(win32::openHandles(), 0);

    const struct {
        const char* use;
        DWORD (*call)(HANDLE);
        DWORD failure;
    } uses[] = {
        {"CloseHandle", [](HANDLE handle) -> DWORD { return CloseHandle(handle); }, FALSE},
        {"SetEvent", [](HANDLE handle) -> DWORD { return SetEvent(handle); }, FALSE},
        {"WaitForSingleObject", [](HANDLE handle) { return WaitForSingleObject(handle, 0); }, WAIT_FAILED},
    };
    for (const auto& use : uses) {
        for (HANDLE invalid : {event, HANDLE{}}) {
            EXPECT_EQ(use.call(invalid), use.failure) << use.use << " " << invalid;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << use.use << " " << invalid;
        }
    }
}

TEST_F(Synchronization, OnlyAManualEventStaysSet)
{
    for (const BOOL manual : {TRUE, FALSE}) {
        HANDLE event = CreateEventA(nullptr, manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        support::Task waiter("the event", [event] { return WaitForSingleObject(event, 3'600'000); });
        SetEvent(event);
        EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

std::atomic<bool> g_threadGone;

DWORD WINAPI awaitEvent(LPVOID event)
{
    struct Witness {
        ~Witness() { g_threadGone = true; }
    };
    thread_local const Witness witness;
    return WaitForSingleObject(event, INFINITE);
}

TEST_F(Synchronization, AThreadIsGoneWhenItsWaitEndsAndStaysSignalled)
{
    g_threadGone = false;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, awaitEvent, event, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(bounded("the thread's end", [thread] { return WaitForSingleObject(thread, INFINITE); }), WAIT_OBJECT_0);
    EXPECT_TRUE(g_threadGone);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(onAnotherThread([thread] { return WaitForSingleObject(thread, INFINITE); }), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(event);
}

} // namespace

// Mutexes, semaphores, events and threads: the objects that WaitForSingleObject waits for.
#include "handle_table.h"
#include "internal.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace win32 {
namespace {

class Waitable {
public:
    virtual ~Waitable() = default;

    /// WaitForSingleObject's answer, short of a failure.
    DWORD wait(DWORD timeout)
    {
        std::unique_lock lock(m_lock);
        std::optional<DWORD> result;
        const auto acquired = [&] { return (result = tryAcquire()).has_value(); };
        if (timeout == INFINITE) {
            m_changed.wait(lock, acquired);
        } else if (const auto start = fakeTime()) {
            pauseUntil(*start + timeout, acquired, [&] { m_changed.wait_for(lock, std::chrono::microseconds(200)); });
        } else {
            m_changed.wait_for(lock, std::chrono::milliseconds(timeout), acquired);
        }
        return result.value_or(WAIT_TIMEOUT);
    }

protected:
    /// Runs `change` under the object's lock and wakes the waiters.
    template <class Change>
    BOOL update(Change change)
    {
        const std::lock_guard lock(m_lock);
        m_changed.notify_all();
        return change();
    }

    /// Takes the object if it is signalled, and tells how. Runs under its lock.
    virtual std::optional<DWORD> tryAcquire() = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

class Mutex;

/// The mutexes that a thread owns. Those that it still owns when it ends are abandoned, as on Windows.
class OwnedMutexes {
public:
    OwnedMutexes() = default;
    OwnedMutexes(const OwnedMutexes&) = delete;
    OwnedMutexes& operator=(const OwnedMutexes&) = delete;
    ~OwnedMutexes();

    static OwnedMutexes& ofThisThread()
    {
        thread_local OwnedMutexes owned;
        return owned;
    }

    void add(std::weak_ptr<Mutex> mutex) { m_mutexes.push_back(std::move(mutex)); }
    void remove(const Mutex* mutex)
    {
        std::erase_if(m_mutexes, [mutex](const auto& each) {
            const auto owned = each.lock();
            return owned == nullptr || owned.get() == mutex;
        });
    }

private:
    std::vector<std::weak_ptr<Mutex>> m_mutexes;
};

class Mutex final : public Waitable, public std::enable_shared_from_this<Mutex> {
public:
    /// Takes it for the thread that created it. Not in the constructor, since the thread keeps a weak pointer to it.
    void takeAtCreation()
    {
        update([this] { return tryAcquire().has_value(); });
    }

    BOOL release()
    {
        return update([this] {
            if (m_depth == 0 || m_owner != std::this_thread::get_id()) {
                return failWith(ERROR_NOT_OWNER);
            }
            if (--m_depth == 0) {
                OwnedMutexes::ofThisThread().remove(this);
            }
            return TRUE;
        });
    }

    /// Its owner ended, and the next thread to wait for it takes it.
    void abandon()
    {
        update([this] {
            m_abandoned = m_depth > 0 && m_owner == std::this_thread::get_id();
            m_depth = m_abandoned ? 0 : m_depth;
            return TRUE;
        });
    }

private:
    std::optional<DWORD> tryAcquire() override
    {
        if (m_depth > 0 && m_owner != std::this_thread::get_id()) {
            return std::nullopt;
        }
        m_owner = std::this_thread::get_id();
        if (++m_depth == 1) {
            OwnedMutexes::ofThisThread().add(weak_from_this());
        }
        return std::exchange(m_abandoned, false) ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    std::thread::id m_owner;
    unsigned m_depth = 0;
    bool m_abandoned = false;
};

OwnedMutexes::~OwnedMutexes()
{
    for (const auto& each : std::exchange(m_mutexes, {})) {
        if (const auto mutex = each.lock()) {
            mutex->abandon();
        }
    }
}

class Semaphore final : public Waitable {
public:
    Semaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}

    BOOL release(LONG amount, LPLONG previous)
    {
        return update([&] {
            if (amount > m_maximum - m_count) {
                return failWith(ERROR_TOO_MANY_POSTS);
            }
            if (previous != nullptr) {
                *previous = m_count;
            }
            m_count += amount;
            return TRUE;
        });
    }

private:
    std::optional<DWORD> tryAcquire() override
    {
        if (m_count == 0) {
            return std::nullopt;
        }
        --m_count;
        return WAIT_OBJECT_0;
    }

    LONG m_count;
    LONG m_maximum;
};

class Event final : public Waitable {
public:
    Event(bool manualReset, bool set) : m_manualReset(manualReset), m_set(set) {}

    BOOL set()
    {
        return update([this] {
            m_set = true;
            return TRUE;
        });
    }

private:
    std::optional<DWORD> tryAcquire() override
    {
        return std::exchange(m_set, m_set && m_manualReset) ? std::optional(WAIT_OBJECT_0) : std::nullopt;
    }

    bool m_manualReset;
    bool m_set;
};

class Thread final : public Waitable {
public:
    ~Thread() override
    {
        if (m_thread.joinable()) {
            m_thread.detach();
        }
    }

    /// The thread keeps its object alive, since its handle may be closed while it runs.
    static void start(const std::shared_ptr<Thread>& self, LPTHREAD_START_ROUTINE routine, LPVOID parameter)
    {
        self->m_thread = startThread([self, routine, parameter] {
            routine(parameter);
            self->update([&self] {
                self->m_ended = true;
                return TRUE;
            });
        });
    }

private:
    std::optional<DWORD> tryAcquire() override
    {
        // Whoever saw the thread end may unload the library that holds its code, so it must be gone entirely.
        if (m_ended && m_thread.joinable()) {
            m_thread.join();
        }
        return m_ended ? std::optional(WAIT_OBJECT_0) : std::nullopt;
    }

    std::thread m_thread;
    bool m_ended = false;
};

/// What the process's pseudo-handle stands for while the process runs.
class Process final : public Waitable {
    std::optional<DWORD> tryAcquire() override { return std::nullopt; }
};

/// What a handle stands for. A wait or a release holds on to it, so the handle may be closed meanwhile.
using Reference = std::shared_ptr<Waitable>;

HandleTable<Reference>& handles()
{
    return handleTable<Reference>();
}

// Like Windows' own, a handle is a multiple of four; unlike them, none is given out twice, so that a handle that is
// used after it was closed never stands for another object.
std::atomic<std::uintptr_t> g_lastHandle;

template <class Make>
HANDLE create(Call call, Make make)
{
    if (isToFail(call)) {
        return nullptr;
    }
    try {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a name, never dereferenced
        auto* handle = reinterpret_cast<HANDLE>(g_lastHandle += 4);
        handles().add(handle, make());
        return handle;
    } catch (const std::exception&) {
        return failWith<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
    }
}

/// Null, with the last error set, unless the handle is open and of that kind.
template <class Object>
std::shared_ptr<Object> objectOf(HANDLE handle)
{
    static const auto process = std::make_shared<Process>();
    const Reference reference = handle == currentProcess ? process : handles().find(handle).value_or(nullptr);
    auto object = std::dynamic_pointer_cast<Object>(reference);
    return object != nullptr ? object : failWith<std::shared_ptr<Object>>(ERROR_INVALID_HANDLE);
}

class AllSignalsBlocked {
public:
    AllSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        // Blocking a fault would not hold it back, only keep it from the process's crash handler.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
            sigdelset(&all, fault);
        }
        pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous{};
};

} // namespace

std::thread startThread(std::function<void()> body)
{
    const AllSignalsBlocked inherited;
    return std::thread(std::move(body));
}

} // namespace win32

using namespace win32;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR)
{
    return create(Call::createMutex, [&] {
        auto mutex = std::make_shared<Mutex>();
        if (initialOwner != FALSE) {
            mutex->takeAtCreation();
        }
        return mutex;
    });
}

BOOL ReleaseMutex(HANDLE mutex)
{
    const auto object = objectOf<Mutex>(mutex);
    return object == nullptr || isToFail(Call::releaseMutex) ? FALSE : object->release();
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        return failWith<HANDLE>(ERROR_INVALID_PARAMETER);
    }
    return create(Call::createSemaphore, [&] { return std::make_shared<Semaphore>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    if (releaseCount <= 0) {
        return failWith(ERROR_INVALID_PARAMETER);
    }
    const auto object = objectOf<Semaphore>(semaphore);
    return object == nullptr ? FALSE : object->release(releaseCount, previousCount);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    return create(Call::createEvent,
                  [&] { return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE); });
}

BOOL SetEvent(HANDLE event)
{
    const auto object = objectOf<Event>(event);
    return object == nullptr ? FALSE : object->set();
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId)
{
    if (stackSize != 0 || flags != 0 || threadId != nullptr) {
        return failWith<HANDLE>(ERROR_NOT_SUPPORTED);
    }
    return create(Call::createThread, [&] {
        auto thread = std::make_shared<Thread>();
        Thread::start(thread, start, parameter);
        return thread;
    });
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    const auto object = objectOf<Waitable>(handle);
    const bool isSemaphore = dynamic_cast<const Semaphore*>(object.get()) != nullptr;
    if (object == nullptr || isToFail(Call::waitForSingleObject) || (isSemaphore && isToFail(Call::waitForSemaphore))) {
        return WAIT_FAILED;
    }
    return object->wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle)
{
    return handle == currentProcess || handles().remove(handle) ? TRUE : failWith(ERROR_INVALID_HANDLE);
}

DWORD GetTickCount()
{
    using namespace std::chrono;
    const auto real = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<DWORD>(fakeTime().value_or(real.count()));
}

int win32::openHandles()
{
    return handles().size();
}

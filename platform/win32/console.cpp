// Console control events. CTRL-C is SIGINT here, and the disposition that the process had before the first handler was
// added stands for the rest of Windows' handler chain.
#include "internal.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

// Shared with the signal handler, which may touch nothing else.
sem_t g_wakeUp;
std::atomic<bool> g_interrupted;

void onInterrupt(int)
{
    const int savedErrno = errno;
    g_interrupted = true;
    sem_post(&g_wakeUp);
    errno = savedErrno;
}

/// Catches SIGINT and, like Windows, runs the handlers on a thread of its own, where they are free to lock and write.
class Console {
public:
    Console()
    {
        sem_init(&g_wakeUp, 0, 0);
        m_thread = startThread([this] { run(); });

        // A process that ignores the signal keeps ignoring it.
        sigaction(SIGINT, nullptr, &m_next);
        if (m_next.sa_handler != SIG_IGN) {
            catchInterrupt();
        }
    }

    ~Console()
    {
        m_closing = true;
        sem_post(&g_wakeUp);
        m_thread.join();

        struct sigaction current {};
        sigaction(SIGINT, nullptr, &current);
        if (current.sa_handler == onInterrupt) {
            sigaction(SIGINT, &m_next, nullptr);
        }
        if (g_interrupted.exchange(false)) {
            kill(getpid(), SIGINT);
        }
    }

    void add(PHANDLER_ROUTINE handler)
    {
        const std::lock_guard lock(m_lock);
        m_handlers.insert(m_handlers.begin(), handler);
    }

    bool remove(PHANDLER_ROUTINE handler)
    {
        const std::lock_guard lock(m_lock);
        const auto found = std::ranges::find(m_handlers, handler);
        if (found == m_handlers.end()) {
            return false;
        }
        m_handlers.erase(found);
        return true;
    }

    bool isUnused()
    {
        const std::lock_guard lock(m_lock);
        return m_handlers.empty();
    }

private:
    void catchInterrupt()
    {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_next);
    }

    void run()
    {
        while (!m_closing) {
            sem_wait(&g_wakeUp);
            if (g_interrupted.exchange(false) && !isHandled()) {
                passOn();
            }
        }
    }

    bool isHandled()
    {
        const std::lock_guard lock(m_lock);
        return std::ranges::any_of(m_handlers, [](PHANDLER_ROUTINE handler) { return handler(CTRL_C_EVENT) != FALSE; });
    }

    /// Delivers the signal to this thread under the earlier disposition, which may well end the process.
    void passOn()
    {
        struct sigaction current {};
        sigaction(SIGINT, &m_next, &current);

        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
        raise(SIGINT);
        pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);

        sigaction(SIGINT, &current, &m_next);
    }

    std::mutex m_lock;
    std::vector<PHANDLER_ROUTINE> m_handlers; // the one added last comes first
    struct sigaction m_next {};
    std::atomic<bool> m_closing = false;
    std::thread m_thread;
};

std::mutex g_consoleLock;

// Exists while there is a handler. Not a smart pointer: a process that exits with one in place must not wait for the
// thread, which may be the very one that is exiting.
Console* g_console = nullptr;

bool hasControllingTerminal()
{
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    close(terminal);
    return true;
}

BOOL addHandler(PHANDLER_ROUTINE handler)
{
    try {
        if (g_console == nullptr) {
            g_console = new Console;
        }
        g_console->add(handler);
        return TRUE;
    } catch (const std::exception&) {
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    }
}

BOOL removeHandler(PHANDLER_ROUTINE handler)
{
    return g_console != nullptr && g_console->remove(handler) ? TRUE : failWith(ERROR_INVALID_PARAMETER);
}

} // namespace
} // namespace win32

using namespace win32;

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add)
{
    if (handler == nullptr) {
        return failWith(ERROR_NOT_SUPPORTED);
    }
    const std::lock_guard lock(g_consoleLock);
    const BOOL result = add != FALSE ? addHandler(handler) : removeHandler(handler);
    if (g_console != nullptr && g_console->isUnused()) {
        delete g_console;
        g_console = nullptr;
    }
    return result;
}

BOOL GenerateConsoleCtrlEvent(DWORD event, DWORD processGroupId)
{
    if (event != CTRL_C_EVENT || processGroupId != 0) {
        return failWith(ERROR_NOT_SUPPORTED);
    }
    if (isToFail(Call::generateConsoleCtrlEvent)) {
        return FALSE;
    }
    // As on Windows it takes a console, so a daemon is spared. The rest of the process group always is.
    if (!hasControllingTerminal()) {
        return failWith(ERROR_INVALID_HANDLE);
    }
    return kill(getpid(), SIGINT) == 0 ? TRUE : failWith(ERROR_GEN_FAILURE);
}

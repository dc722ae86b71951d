#include "cli/commands.h"
#include "cli/render.h"

#include <atomic>
#include <csignal>

namespace standin {
namespace {

std::atomic<bool> interrupted = false;

void noteInterrupt(int /*signal*/)
{
    interrupted = true;
}

} // namespace

void watchAlerts(Server& server, Answers& answers)
{
    // The provider puts its own SIGINT handler in front of the one it finds at its start, and passes the signal on from
    // a thread of its own. So these are handlers, not a sigwait, and they come first.
    std::signal(SIGINT, noteInterrupt);
    std::signal(SIGTERM, noteInterrupt);
    server.subscribe();

    // A signal handler cannot end the wait, so the wait is short.
    constexpr std::chrono::milliseconds patience(100);
    while (!interrupted) {
        for (const Pegasus::CIMInstance& alert : server.takeAlerts(patience)) {
            answers.write(toText(alert));
        }
        answers.flush();
    }
}

} // namespace standin

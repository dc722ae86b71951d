#pragma once

#include "core/core_log.h"
#include "core/library_call.h"

#include <exception>

/// Runs `work`, and keeps whatever it throws from ending the server's process. False if it did not finish.
template <class Work>
bool Survive(Work work)
{
    try {
        work();
        return true;
    } catch (const CoreStopping&) {
    } catch (const std::exception& error) {
        CoreLog(LogLevel::error, "CorePollingLoop: Interrupted by an exception (%s)", error.what());
    } catch (...) {
        CoreLog(LogLevel::error, "CorePollingLoop: Interrupted by an exception");
    }
    return false;
}

// How the polling thread calls the device libraries.
#pragma once

#include "core/oss.h"
#include "core/text.h"
#include "devlib/vnkvx.h"

#include <string>

/// Unwinds the polling thread out of a scan or poll, closing what it had opened, once the core is being stopped.
struct CoreStopping {};

/// Any call may block for long, so a stop is looked for ahead of each. Not for calls that release something.
template <class Function, class... Arguments>
auto CallLibrary(Function function, Arguments... arguments)
{
    if (!OSSIsRunning()) {
        throw CoreStopping();
    }
    return function(arguments...);
}

/// The device library's text for one of its own statuses or the failover library's.
inline const char* ErrorText(KVStatus status)
{
    const char* text = KVGetErrorString(status);
    return text != nullptr ? text : "";
}

/// A world-wide name or port ID as log lines show it.
inline std::string Dashed(Bytes name)
{
    return HexText(name, HexStyle::dashed);
}

#include "core/notification.h"

#include "core/survive.h"

namespace {

CoreListener g_listener = nullptr;

} // namespace

void CoreSetListener(CoreListener listener)
{
    g_listener = listener;
}

void CoreNotifyClients(const CoreNotification& notification)
{
    if (g_listener != nullptr) {
        // Events are read only once, so a failed alert must not cost the rebuild that they asked for.
        Survive([&notification] { g_listener(notification); });
    }
}

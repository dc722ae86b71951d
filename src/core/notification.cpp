#include "core/notification.h"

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
        g_listener(notification);
    }
}

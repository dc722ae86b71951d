/*
 * Hands indications from the threads that deliver them to the one that takes them, emptying the
 * queue each time.
 */
#include "cim_server/alert_queue.h"

#include <utility>

using namespace Pegasus;

namespace standin {

std::vector<CIMIndication> AlertQueue::take(std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, patience, [this] { return !m_alerts.empty(); });
    return std::exchange(m_alerts, {});
}

void AlertQueue::deliver(const CIMIndication& indication)
{
    const std::lock_guard lock(m_mutex);
    m_alerts.push_back(indication.clone());
    m_arrived.notify_all();
}

void AlertQueue::deliver(const Array<CIMIndication>& indications)
{
    // Locks once per indication, so a waiting take may return with only the first of them.
    for (Uint32 i = 0; i < indications.size(); ++i) {
        deliver(indications[i]);
    }
}

} // namespace standin

/*
 * Runs one provider at a time and creates it when a lease is first asked for. Callers work under a
 * shared lock on m_leases, and stop() takes that lock exclusively, so it waits for them; both take
 * m_gate first. A thread that holds a lease must therefore call neither stop() nor lease(): it
 * could wait for itself. After a stop, the next lease creates a new provider object.
 */
#include "cim_server/provider_manager.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMPropertyList.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Provider/CIMIndicationProvider.h>

#include <cstdio>
#include <string>
#include <utility>

using namespace Pegasus;

namespace standin {
namespace {

CIMObjectPath subscriptionName(unsigned number)
{
    return String("CIM_IndicationSubscription.Number=") + std::to_string(number).c_str();
}

} // namespace

void SharedLock::lock()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_owned && m_sharers == 0; });
    m_owned = true;
}

void SharedLock::unlock()
{
    const std::lock_guard lock(m_mutex);
    m_owned = false;
    // Wakes all, because sharers and would-be owners wait on the same condition.
    m_changed.notify_all();
}

void SharedLock::lock_shared()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_owned; });
    ++m_sharers;
}

void SharedLock::unlock_shared()
{
    const std::lock_guard lock(m_mutex);
    if (--m_sharers == 0) {
        m_changed.notify_all();
    }
}

ProviderManager::ProviderManager(ProviderLibrary library, String providerName, CIMOMHandle cimom)
    : m_library(std::move(library)),
      m_providerName(std::move(providerName)),
      m_cimom(std::move(cimom))
{
}

ProviderManager::~ProviderManager()
{
    try {
        stop();
    } catch (...) {
        std::fputs("the provider threw while it was being stopped\n", stderr);
    }
}

ProviderManager::Lease ProviderManager::lease()
{
    const std::lock_guard gate(m_gate);
    if (!m_running) {
        start();
    }
    // The share is taken while the gate is still held, so no stop() can come between the start and
    // the lease.
    return {std::shared_lock(m_leases), *m_running};
}

void ProviderManager::start()
{
    auto created = m_library.create(m_providerName);
    if (!created) {
        throw CIMException(CIM_ERR_FAILED, "the library has no provider named " + m_providerName);
    }
    // Stored before initialize runs, so that an object whose start fails is kept as well.
    CIMProvider& provider = *m_created.emplace_back(std::move(created));
    try {
        provider.initialize(m_cimom);
    } catch (...) {
        provider.terminate();
        throw;
    }
    // Set only after success: when initialize throws, this stays null and the next lease tries
    // again with a new object.
    m_running = &provider;
}

void ProviderManager::stop()
{
    const std::lock_guard gate(m_gate);
    const std::lock_guard drained(m_leases);
    // Cleared before the provider is called, so a second stop() does nothing, even if the first
    // one threw.
    if (CIMProvider* provider = std::exchange(m_running, nullptr)) {
        // Needs no m_subscriptionMutex: the count changes elsewhere only under a lease, and none
        // is left.
        if (std::exchange(m_subscriptions, 0) > 0) {
            dynamic_cast<CIMIndicationProvider&>(*provider).disableIndications();
        }
        provider->terminate();
    }
}

void ProviderManager::subscribe(const Array<CIMObjectPath>& classNames)
{
    constexpr Uint16 repeatNone = 2; // CIM_IndicationSubscription.RepeatNotificationPolicy

    const Lease running = lease();
    auto& provider = running.as<CIMIndicationProvider>();
    const std::lock_guard lock(m_subscriptionMutex);
    provider.createSubscription({}, subscriptionName(m_subscriptions + 1), classNames, {}, repeatNone);
    // Counted only once the provider has accepted it. The first subscription turns indications on;
    // later ones just add to the count.
    if (++m_subscriptions == 1) {
        provider.enableIndications(m_alerts);
    }
}

void ProviderManager::unsubscribe(const Array<CIMObjectPath>& classNames)
{
    const Lease running = lease();
    auto& provider = running.as<CIMIndicationProvider>();
    const std::lock_guard lock(m_subscriptionMutex);
    if (m_subscriptions == 0) {
        return;
    }
    // The newest number goes first: after two subscriptions, the calls delete number 2 and then
    // number 1, and the second call turns indications off.
    provider.deleteSubscription({}, subscriptionName(m_subscriptions), classNames);
    if (--m_subscriptions == 0) {
        provider.disableIndications();
    }
}

} // namespace standin

#pragma once

#include "cim_server/alert_queue.h"
#include "cim_server/provider_library.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Provider/CIMOMHandle.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace standin {

/// A shared mutex. MinGW's C++ library never destroys std::shared_mutex's lock of the C runtime, which holds two
/// semaphores and its memory from the first use on: each server would leave them behind.
class SharedLock {
public:
    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_sharers = 0;
    bool m_owned = false;
};

/// The life of the provider: start, subscriptions, stop, and start again. Any thread may call at any time.
class ProviderManager {
public:
    /// Keeps the provider from being stopped.
    struct Lease {
        std::shared_lock<SharedLock> lock;
        Pegasus::CIMProvider& provider;

        template <class Interface>
        Interface& as() const
        {
            return dynamic_cast<Interface&>(provider);
        }
    };

    ProviderManager(ProviderLibrary library, Pegasus::String providerName, Pegasus::CIMOMHandle cimom);
    ~ProviderManager();

    /// Starts the provider unless it runs. When initialize throws, that object is terminated and the exception passed
    /// on.
    Lease lease();

    /// Waits for the leases to end, and ends the subscriptions.
    void stop();

    void subscribe(const Pegasus::Array<Pegasus::CIMObjectPath>& classNames);
    void unsubscribe(const Pegasus::Array<Pegasus::CIMObjectPath>& classNames);
    AlertQueue& alerts() { return m_alerts; }

private:
    void start();

    ProviderLibrary m_library;
    Pegasus::String m_providerName;
    Pegasus::CIMOMHandle m_cimom;
    AlertQueue m_alerts;
    /// Like the real server, this one deletes no provider while the library is loaded.
    std::vector<std::unique_ptr<Pegasus::CIMProvider>> m_created;

    /// Held to start, to stop and to take a lease, so a stream of requests cannot starve stop().
    std::mutex m_gate;
    SharedLock m_leases;
    Pegasus::CIMProvider* m_running = nullptr;

    /// Taken under a lease.
    std::mutex m_subscriptionMutex;
    unsigned m_subscriptions = 0;
};

} // namespace standin

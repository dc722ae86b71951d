// The running inventory core, with its polling thread. A process has room for one.
#pragma once

#include "provider/unique_handle.h"

namespace Pegasus {

class Agent {
public:
    /// Throws if another provider's agent is running.
    Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    /// Stops whatever `start` got to, and does not return while the polling thread lives.
    ~Agent();

    /// Returns when the first scan is over. Throws if the core cannot be started; the destructor then stops what was.
    void start();

private:
    void init();
    void stopAgent();

    UniqueHandle m_hInitSemaphore; // closed only once the polling thread, which releases it, has ended
    bool m_coreInitialized = false;
    UniqueHandle m_hCorePollingThread;
};

} // namespace Pegasus

#pragma once

#include "cim_server/repository.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Server/Internal.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace standin {

/// Lets a test watch or disturb the provider's calls into the server. A hook runs on the caller's thread, and what it
/// throws reaches the caller.
struct CimomHooks {
    std::function<void(const Pegasus::CIMName& className)> onGetClass;
    /// May change the answer.
    std::function<void(Pegasus::Array<Pegasus::CIMInstance>& answer)> onEnumerateInstances;
};

/// The server's end of a CIMOMHandle. The handles own it, so one that a provider keeps in static data never dangles.
class Cimom : public Pegasus::Internal::Cimom {
public:
    explicit Cimom(std::shared_ptr<const Repository> repository) : m_repository(std::move(repository)) {}

    /// Answers at once, whatever the provider's other threads are doing. The provider relies on that: it asks for
    /// definitions while it holds its inventory's lock, for which its polling thread may be waiting. A real server
    /// answers so too, in its own process and in a provider agent, also while alerts go out.
    Pegasus::CIMClass getClass(const Pegasus::CIMNamespaceName& nameSpace, const Pegasus::CIMName& className,
                               bool localOnly, bool includeQualifiers,
                               const Pegasus::CIMPropertyList& propertyList) override;

    /// Knows only the server's own CIM_ObjectManager, of which it gives what the flags and the list leave.
    Pegasus::Array<Pegasus::CIMInstance> enumerateInstances(const Pegasus::CIMNamespaceName& nameSpace,
                                                            const Pegasus::CIMName& className, bool deepInheritance,
                                                            bool localOnly, bool includeQualifiers,
                                                            const Pegasus::CIMPropertyList& propertyList) override;

    void setHooks(CimomHooks hooks);

    /// While the server starts, it cannot route requests: an enumeration gives nothing, as in a release build of the
    /// real server, whose debug build ends the whole process instead. Such requests are counted.
    void setStarting(bool starting) { m_starting = starting; }
    int instanceRequestsWhileStarting() const { return m_requestsWhileStarting; }

private:
    std::shared_ptr<const CimomHooks> currentHooks();

    std::atomic<bool> m_starting = false;
    std::atomic<int> m_requestsWhileStarting = 0;
    std::shared_ptr<const Repository> m_repository;
    std::mutex m_hooksMutex;
    std::shared_ptr<const CimomHooks> m_hooks = std::make_shared<CimomHooks>();
};

} // namespace standin

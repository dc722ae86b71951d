#pragma once

#include "cim_server/cimom.h"
#include "cim_server/provider_manager.h"
#include "cim_server/repository.h"
#include "cim_server/response_handlers.h"

#include <chrono>
#include <memory>
#include <vector>

namespace standin {

/// What narrows a traversal. A null name and an empty role do not.
struct Filter {
    Pegasus::CIMName assocClass;
    Pegasus::CIMName resultClass;
    Pegasus::String role;
    Pegasus::String resultRole;
};

/// Treats the provider as a real CIM server does. Any thread may call at any time.
///
/// A request starts the provider unless it runs, and fails with a CIMException, whatever the provider threw. A path
/// without a namespace is in root/varnel.
class Server {
public:
    using Instances = std::vector<Pegasus::CIMInstance>;
    using Paths = std::vector<Pegasus::CIMObjectPath>;

    Server(std::shared_ptr<const Repository> repository, ProviderLibrary library);

    void start();
    /// Ends the subscriptions and terminates the provider. The next start makes a new one, over the old static data.
    void stop();

    Instances enumerateInstances(const Pegasus::CIMName& className, const Pegasus::CIMPropertyList& properties = {});
    Paths enumerateInstanceNames(const Pegasus::CIMName& className);
    Pegasus::CIMInstance getInstance(const Pegasus::CIMObjectPath& path,
                                     const Pegasus::CIMPropertyList& properties = {});
    Instances associators(const Pegasus::CIMObjectPath& path, const Filter& filter = {},
                          const Pegasus::CIMPropertyList& properties = {});
    Paths associatorNames(const Pegasus::CIMObjectPath& path, const Filter& filter = {});
    /// Of the filter, these two use the role and the result class, which here is the association.
    Instances references(const Pegasus::CIMObjectPath& path, const Filter& filter = {},
                         const Pegasus::CIMPropertyList& properties = {});
    Paths referenceNames(const Pegasus::CIMObjectPath& path, const Filter& filter = {});

    /// Stops the provider and starts it as a server does that starts with a subscription to its alerts in place: the
    /// indication service initialises the provider and subscribes before the server can route a request (see
    /// Cimom::setStarting). Not to be called alongside other requests.
    void restartWithSubscription();
    int instanceRequestsWhileStarting() const { return m_cimom->instanceRequestsWhileStarting(); }

    /// The first subscription enables indications.
    void subscribe();
    /// Ends the latest subscription, if there is one. The end of the last disables indications.
    void unsubscribe();
    /// Those received since the last call. When there are none, waits that long for one.
    Instances takeAlerts(std::chrono::milliseconds patience = {});
    /// Runs Varnel_Indications.GenerateTestIndication.
    MethodResult testIndication();

    /// One of the running provider's interfaces, for calls that no request makes. Nothing keeps stop() from such a
    /// call.
    template <class Interface>
    Interface& provider()
    {
        return m_manager.lease().as<Interface>();
    }

    const Repository& repository() const { return *m_repository; }
    Pegasus::CIMOMHandle cimomHandle() const { return Pegasus::CIMOMHandle(m_cimom); }
    void setHooks(CimomHooks hooks) { m_cimom->setHooks(std::move(hooks)); }

private:
    using Classes = std::vector<const ClassDefinition*>;

    Pegasus::CIMObjectPath classPath(const Pegasus::CIMName& className) const;
    Pegasus::CIMObjectPath localPath(Pegasus::CIMObjectPath path) const;
    Pegasus::Array<Pegasus::CIMObjectPath> indicationClasses() const;
    Classes servedSubclasses(const Pegasus::CIMName& className) const;
    Classes servedAssociations(const Pegasus::CIMObjectPath& object, const Pegasus::CIMName& association) const;

    std::shared_ptr<const Repository> m_repository;
    Pegasus::String m_hostName;
    std::shared_ptr<Cimom> m_cimom;
    ProviderManager m_manager;
};

} // namespace standin

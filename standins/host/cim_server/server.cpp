/*
 * Turns client requests into calls on the leased provider and hands back what its response
 * handlers collected. Enumerations and traversals first ask the repository which registered
 * classes can contribute, then fanOut makes a call for each of them under one lease. Names and
 * paths are checked before that, so a request for an unknown class fails without reaching the
 * provider. Provider calls run inside guarded, which turns whatever escapes them into a
 * CIMException made here. The repository stays constant, while the manager and the Cimom hold the
 * state that requests share.
 */
#include "cim_server/server.h"

#include "cim_server/invoke_method.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Common/System.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>

#include <algorithm>

using namespace Pegasus;

namespace standin {
namespace {

// What a client gets when it asks for nothing else.
constexpr bool includeQualifiers = false;
constexpr bool includeClassOrigin = false;

/// A machine can have a name that no path may hold, such as one of digits alone.
String hostNameForPaths()
{
    try {
        // Building a path is the test, since the constructor throws for a host name that it
        // rejects. Reading the host back gives the name as a path holds it.
        return CIMObjectPath(System::getFullyQualifiedHostName(), {}, {}, {}).getHost();
    } catch (const Exception&) {
        return "localhost";
    }
}

/// A client sees nothing but CIM errors. Even those are thrown anew: the provider's own exception object may need code
/// of its library, which can be unloaded before the exception is caught.
template <class Work>
auto guarded(Work work)
{
    try {
        // Also serves work that returns void, as in start and stop.
        return work();
    } catch (const CIMException& error) {
        // CIMException derives from Exception, so this handler has to come first. Otherwise a
        // CIM_ERR_NOT_FOUND would reach the client as CIM_ERR_FAILED.
        throw CIMException(error.getCode(), error.getMessage());
    } catch (const Exception& error) {
        throw CIMException(CIM_ERR_FAILED, error.getMessage());
    } catch (...) {
        // Standard exceptions end here too, as they do not derive from Pegasus::Exception, and
        // their text is dropped.
        throw CIMException(CIM_ERR_FAILED, "Unknown error.");
    }
}

/// Makes one call for each class and joins the answers. One call that throws fails the request.
template <class Interface, class Handler, class Call>
auto fanOut(ProviderManager& manager, const std::vector<const ClassDefinition*>& classes, Call call)
{
    return guarded([&] {
        // One lease spans the whole loop. Being declared before the handler, it is also released
        // after the handler is gone. It is taken even when there are no classes, in which case the
        // answer is empty.
        const auto running = manager.lease();
        Handler handler;
        for (const ClassDefinition* served : classes) {
            call(running.as<Interface>(), *served, handler);
        }
        // A member of a local object is not moved implicitly, so without std::move the vector
        // would be copied.
        return std::move(handler.items);
    });
}

/// The real server may spell out "all properties", so a provider must cope with that.
CIMPropertyList spelledOut(const CIMPropertyList& properties, const ClassDefinition& definition)
{
    // Null means that the client set no limit. A list that is empty but not null asks for no
    // properties and is passed on as it is.
    if (!properties.isNull()) {
        return properties;
    }
    // The definition lists inherited properties too, so the spelled-out list is complete for the
    // served class, not for the class that the client named.
    Array<CIMName> names;
    for (const MofProperty& property : definition.properties) {
        names.append(property.name);
    }
    return CIMPropertyList(names);
}

// Makes an empty answer an error at completion. When the provider itself calls complete, the
// exception passes through the provider's code on its way to guarded.
struct OneInstanceCollector : InstanceCollector {
    void complete() override
    {
        if (items.empty()) {
            throw CIMException(CIM_ERR_FAILED, "Too few objects delivered.");
        }
    }
};

} // namespace

// Members are initialised in the order of their declaration, which this list relies on: the
// parameter has been moved from once m_repository is set, so the later ones read the member, and
// cimomHandle() needs m_cimom to be ready before m_manager is built.
Server::Server(std::shared_ptr<const Repository> repository, ProviderLibrary library)
    : m_repository(std::move(repository)),
      m_hostName(hostNameForPaths()),
      m_cimom(std::make_shared<Cimom>(m_repository)),
      m_manager(std::move(library), m_repository->providerName(), cimomHandle())
{
}

void Server::start()
{
    // The lease is dropped at once. It is taken just to get the provider running.
    guarded([this] { m_manager.lease(); });
}

void Server::stop()
{
    guarded([this] { m_manager.stop(); });
}

Server::Instances Server::enumerateInstances(const CIMName& className, const CIMPropertyList& properties)
{
    // servedSubclasses is evaluated as an argument, before fanOut takes its lease. An unknown
    // class therefore throws before the provider is touched.
    return fanOut<CIMInstanceProvider, InstanceCollector>(
        m_manager, servedSubclasses(className), [&](auto& provider, const auto& served, auto& handler) {
            provider.enumerateInstances({}, classPath(served.name), includeQualifiers, includeClassOrigin,
                                        spelledOut(properties, served), handler);
        });
}

Server::Paths Server::enumerateInstanceNames(const CIMName& className)
{
    return fanOut<CIMInstanceProvider, PathCollector>(
        m_manager, servedSubclasses(className), [&](auto& provider, const auto& served, auto& handler) {
            provider.enumerateInstanceNames({}, classPath(served.name), handler);
        });
}

CIMInstance Server::getInstance(const CIMObjectPath& path, const CIMPropertyList& properties)
{
    const CIMObjectPath object = localPath(path);
    // The search below compares addresses of definitions, so the path must name a registered class
    // exactly. A superclass that enumerateInstances would accept gives CIM_ERR_NOT_FOUND here
    // unless it is registered itself.
    const ClassDefinition* definition = &m_repository->get(object.getNameSpace(), object.getClassName());
    if (const Classes served = m_repository->served(ProviderType::instance);
        std::ranges::find(served, definition) == served.end()) {
        throw CIMException(CIM_ERR_NOT_FOUND, "no provider serves " + definition->name.getString());
    }
    return guarded([&] {
        OneInstanceCollector handler;
        // The temporary lease lasts to the end of this statement and so covers the call. The
        // property list goes through unchanged, null included, unlike in enumerateInstances.
        m_manager.lease().as<CIMInstanceProvider>().getInstance({}, object, includeQualifiers, includeClassOrigin,
                                                                properties, handler);
        // Repeats the check for a provider that returned without completing. After it, front() has
        // an item to return.
        handler.complete();
        return handler.items.front();
    });
}

Server::Instances Server::associators(const CIMObjectPath& path, const Filter& filter,
                                      const CIMPropertyList& properties)
{
    const CIMObjectPath object = localPath(path);
    // The filter's association picks the registered classes, and the provider is then given the
    // name of the registered class rather than the one the client asked for. Result class and
    // roles are left for the provider to apply.
    return fanOut<CIMAssociationProvider, ObjectCollector>(
        m_manager, servedAssociations(object, filter.assocClass),
        [&](auto& provider, const auto& served, auto& handler) {
            provider.associators({}, object, served.name, filter.resultClass, filter.role, filter.resultRole,
                                 includeQualifiers, includeClassOrigin, properties, handler);
        });
}

Server::Paths Server::associatorNames(const CIMObjectPath& path, const Filter& filter)
{
    const CIMObjectPath object = localPath(path);
    return fanOut<CIMAssociationProvider, PathCollector>(m_manager, servedAssociations(object, filter.assocClass),
                                                         [&](auto& provider, const auto& served, auto& handler) {
                                                             provider.associatorNames({}, object, served.name,
                                                                                      filter.resultClass, filter.role,
                                                                                      filter.resultRole, handler);
                                                         });
}

Server::Instances Server::references(const CIMObjectPath& path, const Filter& filter, const CIMPropertyList& properties)
{
    const CIMObjectPath object = localPath(path);
    return fanOut<CIMAssociationProvider, ObjectCollector>(
        m_manager, servedAssociations(object, filter.resultClass),
        [&](auto& provider, const auto& served, auto& handler) {
            provider.references({}, object, served.name, filter.role, includeQualifiers, includeClassOrigin, properties,
                                handler);
        });
}

Server::Paths Server::referenceNames(const CIMObjectPath& path, const Filter& filter)
{
    const CIMObjectPath object = localPath(path);
    return fanOut<CIMAssociationProvider, PathCollector>(m_manager, servedAssociations(object, filter.resultClass),
                                                         [&](auto& provider, const auto& served, auto& handler) {
                                                             provider.referenceNames({}, object, served.name,
                                                                                     filter.role, handler);
                                                         });
}

void Server::restartWithSubscription()
{
    guarded([this] {
        // The stop comes first so that subscribing has to start the provider afresh. The starting
        // flag goes up after it and covers the subscribing alone.
        m_manager.stop();
        m_cimom->setStarting(true);
        try {
            m_manager.subscribe(indicationClasses());
        } catch (...) {
            // Without this reset a failed subscription would leave the flag set for later
            // requests. The rethrown exception still goes through guarded.
            m_cimom->setStarting(false);
            throw;
        }
        m_cimom->setStarting(false);
    });
}

void Server::subscribe()
{
    guarded([this] { m_manager.subscribe(indicationClasses()); });
}

void Server::unsubscribe()
{
    guarded([this] { m_manager.unsubscribe(indicationClasses()); });
}

Server::Instances Server::takeAlerts(std::chrono::milliseconds patience)
{
    // Takes no lease and does not go through guarded, so waiting here does not hold a lease for
    // the length of the patience.
    return m_manager.alerts().take(patience);
}

MethodResult Server::testIndication()
{
    return guarded([this] {
        MethodCollector handler;
        invokeMethod(m_manager.lease().as<CIMInstanceProvider>(), classPath("Varnel_Indications"),
                     "GenerateTestIndication", handler);
        return handler.result;
    });
}

CIMObjectPath Server::classPath(const CIMName& className) const
{
    return {m_hostName, providerNamespace, className, {}};
}

CIMObjectPath Server::localPath(CIMObjectPath path) const
{
    // The host is replaced whatever it was, but a namespace is filled in just when it is null. A
    // path with a foreign namespace thus keeps it, and the repository's get refuses it with
    // CIM_ERR_INVALID_NAMESPACE.
    path.setHost(m_hostName);
    if (path.getNameSpace().isNull()) {
        path.setNameSpace(providerNamespace);
    }
    return path;
}

Array<CIMObjectPath> Server::indicationClasses() const
{
    Array<CIMObjectPath> paths;
    for (const ClassDefinition* served : m_repository->served(ProviderType::indication)) {
        paths.append(classPath(served->name));
    }
    return paths;
}

Server::Classes Server::servedSubclasses(const CIMName& className) const
{
    // Throws for a class that the repository does not know. A known class with no registered
    // subclass gives an empty list, which is an empty answer and no error.
    const ClassDefinition& base = m_repository->get(providerNamespace, className);
    Classes classes = m_repository->served(ProviderType::instance);
    std::erase_if(classes, [&](const ClassDefinition* served) { return !served->isA(base.name); });
    return classes;
}

Server::Classes Server::servedAssociations(const CIMObjectPath& object, const CIMName& association) const
{
    // Comes before the check of the association, so when both names are unknown the client hears
    // about the object's class.
    const ClassDefinition& objectClass = m_repository->get(object.getNameSpace(), object.getClassName());
    if (!association.isNull() && !m_repository->find(association)) {
        throw CIMException(CIM_ERR_INVALID_PARAMETER, "no such association: " + association.getString());
    }
    // The object's class is asked, not the reference's: a reference declared for a base class may
    // also point to an object of a derived one. The role is not compared here, so an association
    // can stay whose matching reference has another role.
    const auto canReferToObject = [&](const MofProperty& property) { return objectClass.isA(property.referenceClass); };
    Classes classes = m_repository->served(ProviderType::association);
    std::erase_if(classes, [&](const ClassDefinition* served) {
        // A null association lets every registered one through to the test of its references. A
        // named one also admits its registered subclasses.
        const bool isRequested = association.isNull() || served->isA(association);
        return !isRequested || std::ranges::none_of(served->properties, canReferToObject);
    });
    return classes;
}

} // namespace standin

/*
 * Answers requests about an association from a rule that describes its roles. The constructor
 * obtains the endpoints of each role, keeps their paths and, when asked, their instances, and then
 * lets the rule pair them into tuples of indexes into those paths. Enumerations, getInstance and
 * the reference operations work on the tuples. The associator operations instead compute a join
 * key from the requested object and look it up among the other role's paths. Paths, instances and
 * tuples share one numbering, so none may be reordered alone.
 */
#include "model/association_class.h"

#include "core/oss.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace Pegasus {
namespace {

// The operation's numeric value is the index, so the names must stand in the order of the
// enumerators.
const char* nameOf(Traversal::Operation operation)
{
    constexpr const char* names[] = {"associators", "associatorNames", "references", "referenceNames"};
    return names[static_cast<std::size_t>(operation)];
}

// An empty text is a filter the client did not set, and it passes.
bool isEmptyOr(const String& given, const char* name)
{
    return given.size() == 0 || String::equalNoCase(given, name);
}

/// For each path, whether it passes the test.
template <class Test>
std::vector<bool> testEach(std::span<const CIMObjectPath> paths, Test test)
{
    // The answers keep the order of the paths, so the index held in a tuple also selects the
    // answer for its endpoint.
    std::vector<bool> passed;
    std::ranges::transform(paths, std::back_inserter(passed), test);
    return passed;
}

using Endpoints = std::vector<std::shared_ptr<const InstanceClassProvider>>;

/// By role; null for one that is built anew.
Endpoints processWideEndpoints(const AssociationRule& rule, const CIMOMHandle& cimom)
{
    Endpoints endpoints;
    for (const AssociationRole& role : rule.roles) {
        // The null keeps positions equal to role numbers. Leaving the entry out would shift later
        // endpoints to the wrong role.
        endpoints.push_back(role.endpoint.isProcessWide ? role.endpoint.obtain(cimom) : nullptr);
    }
    return endpoints;
}

} // namespace

// A null endpointShape means that the endpoints' instances are not kept. Such a provider can still
// serve the operations that need only paths or tuples, but not associators.
AssociationClassProvider::AssociationClassProvider(const AssociationRule& rule, const CIMOMHandle& cimom,
                                                   const OperationContext& context, const InstanceShape* endpointShape)
    : ClassObject(cimom),
      m_rule(rule),
      m_className(rule.className)
{
    writeProviderLog("Inside ", rule.className,
                     endpointShape != nullptr ? " constructor#1...\n" : " constructor#2...\n");

    // Must come first, because buildAssociations reads the paths collected here.
    takeEndpoints(cimom, context, endpointShape);

    trace(": Inside buildAssociations.\n");
    // The host is created only now, and pathOf dereferences it, so association paths cannot be
    // made before this point.
    m_host.emplace();
    m_associations = rule.buildAssociations(rule, m_paths);
    trace(rule.trace.capitalLeaving ? ": Leaving" : ": leaving", " buildAssociations.\n");
    writeProviderLog("Leaving initialize...\n");
}

void AssociationClassProvider::takeEndpoints(const CIMOMHandle& cimom, const OperationContext& context,
                                             const InstanceShape* endpointShape)
{
    // The endpoints that are built anew walk the inventory. With the core critical section held across all of them,
    // no rebuild comes between two walks, and the association joins the endpoints of one inventory. Their shaping
    // asks the server for class definitions meanwhile, which it answers without waiting for the polling thread, the
    // one thread that waits for the section while requests run. A process-wide endpoint reads no inventory, and is
    // obtained first: its first use may ask the server for an instance, which is more than a definition.
    Endpoints endpoints = processWideEndpoints(m_rule, cimom);
    // Declared after the endpoints, so on leaving the function the section is released before they
    // are destroyed.
    const CoreLock inventory;
    // Every request has its endpoints shaped by the server, so all of them fail alike when a class is missing there.
    const InstanceShape complete{context};
    for (std::size_t role = 0; role < m_rule.roles.size(); ++role) {
        const InstanceSource& source = m_rule.roles[role].endpoint;
        // A reference, so that an endpoint built below stays in the vector until the function
        // returns.
        auto& endpoint = endpoints[role];
        if (!endpoint) {
            endpoint = source.obtain(cimom);
        }
        const Array<CIMInstance> instances =
            endpoint->enumInstances(source.className, endpointShape != nullptr ? *endpointShape : complete);
        if (endpointShape != nullptr) {
            m_instances.push_back(instances);
        }
        // Pushed in role order, as the instances are. Associators picks an instance by an index
        // found among these paths, so the endpoint must list names and instances in the same
        // order.
        m_paths.push_back(endpoint->enumInstanceNames());
    }
}

// An association's key consists of one reference per role, whose value is the endpoint's path as
// text. The constants are not part of it.
Array<CIMKeyBinding> AssociationClassProvider::keysOf(const EndpointTuple& association) const
{
    Array<CIMKeyBinding> keys;
    for (std::size_t role = 0; role < m_rule.roles.size(); ++role) {
        keys.append(CIMKeyBinding(CIMName(m_rule.roles[role].name), endpointPath({role, association[role]}).toString(),
                                  CIMKeyBinding::REFERENCE));
    }
    return keys;
}

CIMObjectPath AssociationClassProvider::pathOf(const EndpointTuple& association) const
{
    return m_host->path(m_className, keysOf(association));
}

/// The references, last role first, and then the constants.
NamedValues AssociationClassProvider::valuesOf(const EndpointTuple& association) const
{
    NamedValues values;
    // The decrement happens within the test, so the unsigned counter stops properly at zero: with
    // two roles the body sees 1 and then 0.
    for (std::size_t role = m_rule.roles.size(); role-- > 0;) {
        values.emplace_back(m_rule.roles[role].name, endpointPath({role, association[role]}));
    }
    values.insert(values.end(), m_rule.constants.begin(), m_rule.constants.end());
    return values;
}

/// Made without the class definition.
CIMInstance AssociationClassProvider::instanceOf(const EndpointTuple& association) const
{
    CIMInstance instance(m_className);
    for (const NamedValue& property : valuesOf(association)) {
        CIMObjectPath endpoint; // without a class name for a constant
        // A reference property needs the class name of the endpoint it points to, which is read
        // from the value itself.
        if (property.value.getType() == CIMTYPE_REFERENCE) {
            property.value.get(endpoint);
        }
        instance.addProperty(CIMProperty(property.name, property.value, 0, endpoint.getClassName()));
    }
    instance.setPath(pathOf(association));
    return instance;
}

// Begins with all associations and, role by role, drops those whose endpoint is not the one named.
// Given (0,0), (0,1) and (1,1), a request for endpoint 0 in the first role and 1 in the second
// leaves (0,0) and (0,1), then (0,1).
CIMInstance AssociationClassProvider::getInstance(const CIMObjectPath& instanceName, const InstanceShape& shape) const
{
    CIMInstance instance = blankInstance(instanceName.getClassName(), shape);

    Tuples candidates = m_associations;
    for (std::size_t role = 0; role < m_rule.roles.size(); ++role) {
        // Host and namespace are removed on both sides, so a client may write the reference with
        // or without them.
        const String wanted = stripHostAndNamespace(keyValue(instanceName, m_rule.roles[role].name));
        const std::vector<bool> named = testEach(endpointPaths(role), [&wanted](const CIMObjectPath& path) {
            // Parsed, as a reference key is: that rewrites a key value which looks like a path itself.
            return String::equalNoCase(stripHostAndNamespace(CIMObjectPath(path.toString()).toString()), wanted);
        });
        // Tests by index, so each path is parsed once for a role and not again for each
        // association that uses it.
        std::erase_if(candidates, [&](const EndpointTuple& association) { return !named[association[role]]; });
    }
    // Reached with no candidates when a role names an unknown endpoint, or when the endpoints
    // exist but are not paired with each other.
    if (candidates.empty()) {
        throwNotFound();
    }
    fill(instance, valuesOf(candidates.front()));
    return instance;
}

// Instances take the requested class and shape, unlike those of instanceOf. They come in the order
// of the tuples, as do the names from enumInstanceNames.
Array<CIMInstance> AssociationClassProvider::enumInstances(const CIMName& className, const InstanceShape& shape) const
{
    writeProviderLog(m_rule.trace.oneBlankAfterInside ? "Inside " : "Inside  ", m_rule.className,
                     "::enumInstances...\n");
    std::vector<Uint32> hints;
    return arrayFrom<CIMInstance>(m_associations, [&](const EndpointTuple& association) {
        CIMInstance instance = blankInstance(className, shape);
        setKeys(instance, keysOf(association));
        fill(instance, valuesOf(association), hints);
        return instance;
    });
}

Array<CIMObjectPath> AssociationClassProvider::enumInstanceNames() const
{
    trace(": Inside enumReferences...\n");
    auto paths = arrayFrom<CIMObjectPath>(m_associations, [this](const EndpointTuple& association) {
        CIMObjectPath path = pathOf(association);
        traceReference(path);
        return path;
    });
    trace(": Returning from enumReferences...\n");
    return paths;
}

Array<CIMObject> AssociationClassProvider::associators(const Traversal& request) const
{
    // The checked access to the role throws std::out_of_range if the provider was constructed
    // without an endpoint shape, since no instances were kept.
    return arrayFrom<CIMObject>(traverse(request), [this](EndpointIndex endpoint) {
        return CIMObject(m_instances.at(endpoint.role)[endpoint.index]);
    });
}

Array<CIMObjectPath> AssociationClassProvider::associatorNames(const Traversal& request) const
{
    // Works from the stored paths alone, so it needs no endpoint shape.
    return arrayFrom<CIMObjectPath>(traverse(request),
                                    [this](EndpointIndex endpoint) { return endpointPath(endpoint); });
}

Array<CIMObject> AssociationClassProvider::references(const Traversal& request) const
{
    // The instances come from instanceOf, so they hold just the references and constants of the
    // rule.
    return arrayFrom<CIMObject>(findReferences(request), [this](const EndpointTuple& association) {
        return CIMObject(instanceOf(association));
    });
}

Array<CIMObjectPath> AssociationClassProvider::referenceNames(const Traversal& request) const
{
    return arrayFrom<CIMObjectPath>(findReferences(request),
                                    [this](const EndpointTuple& association) { return pathOf(association); });
}

// An object whose class plays no role gives an empty result, whereas one that does play a role but
// whose filters are refused raises CIM_ERR_NOT_SUPPORTED. The role must be found first, because
// both accepts and match depend on it.
AssociationClassProvider::Matches AssociationClassProvider::traverse(const Traversal& request) const
{
    traceOpening(request);
    const auto source = m_rule.roleOf(request.objectName.getClassName());
    if (!source) {
        trace(": returning from ", nameOf(request.operation), " (ERROR)");
        return {};
    }
    if (!accepts(request, *source)) {
        throw CIM_ERR_NOT_SUPPORTED; // NOLINT(misc-throw-by-value-catch-by-reference)
    }
    return match(request, *source);
}

// A class without a role gives an empty result here too. The accepts test is not applied on this
// path.
AssociationClassProvider::Tuples AssociationClassProvider::findReferences(const Traversal& request) const
{
    traceOpening(request);
    const auto source = m_rule.roleOf(request.objectName.getClassName());
    return source ? referringTo(request, *source) : Tuples();
}

void AssociationClassProvider::traceOpening(const Traversal& request) const
{
    trace(": inside ", nameOf(request.operation), "...\n");
    traceArguments(request);
}

void AssociationClassProvider::traceArguments(const Traversal& request) const
{
    const CIMObjectPath& object = request.objectName;
    const String className = clientText(object.getClassName());
    switch (request.operation) {
    case Operation::associators:
        trace(": inside associators, classname- ", className, "\n");
        break;
    case Operation::associatorNames:
        trace(": inside associatorNames, classname- ", className, "\n");
        trace(": inside associatorNames, result class- ", clientText(request.resultClass), "\n");
        break;
    // Logs the host and namespace of the requested object as well as its class.
    case Operation::references:
        writeProviderLog("Hostname: ", clientText(object.getHost()), "Namespace: ", clientText(object.getNameSpace()),
                         "Classname: ", className, "\n");
        break;
    case Operation::referenceNames:
        break;
    }
}

// Valid for two roles, where the result is simply the one that is not the source. From the first
// role, a request passes with role empty or equal to the first role's name, resultRole empty or
// equal to the second's, and a result class that is null or listed. A rule that lists no result
// classes accepts any.
bool AssociationClassProvider::accepts(const Traversal& request, std::size_t source) const
{
    const AssociationRole& result = m_rule.roles[source == role1 ? role2 : role1];
    return isEmptyOr(request.role, m_rule.roles[source].name) && isEmptyOr(request.resultRole, result.name) &&
           (request.resultClass.isNull() || result.resultClasses.empty() ||
            isAmong(request.resultClass, result.resultClasses));
}

// Does not consult the built tuples: the key cut from the requested path is compared with the keys
// of the result role. The requested object is not checked for existence, so a path that merely
// yields a matching key finds partners.
AssociationClassProvider::Matches AssociationClassProvider::match(const Traversal& request, std::size_t source) const
{
    const std::size_t result = source == role1 ? role2 : role1;
    trace(result == role1 ? "::matchRole1" : "::matchRole2",
          request.operation == Operation::associators ? "Instances" : "References", ": coming inside...\n");
    Matches matches;
    collect(matches, result, m_rule.roles[result].join, joinKeyOf(request, source, m_rule.roles[source].join));
    return matches;
}

// Finds the source endpoints whose identity keys all equal those of the request, ignoring case,
// and then keeps the tuples that hold one of them. A role must list at least one identity key,
// because all_of over none is true and would select all its endpoints.
AssociationClassProvider::Tuples AssociationClassProvider::referringTo(const Traversal& request,
                                                                       std::size_t source) const
{
    std::vector<std::pair<const char*, String>> identity;
    for (const char* key : m_rule.roles[source].identityKeys) {
        identity.emplace_back(key, keyValue(request.objectName, key, bindingOf(request.operation, source)));
    }
    const std::vector<bool> named = testEach(endpointPaths(source), [&identity](const CIMObjectPath& path) {
        return std::ranges::all_of(
            identity, [&path](const auto& key) { return String::equalNoCase(keyValue(path, key.first), key.second); });
    });
    Tuples referring;
    std::ranges::copy_if(m_associations, std::back_inserter(referring),
                         [&](const EndpointTuple& association) { return named[association[source]]; });
    return referring;
}

// The binding choice is virtual, so a class can decide which of several equal keys in the request
// counts.
JoinKey AssociationClassProvider::joinKeyOf(const Traversal& request, std::size_t source, const JoinRule& join) const
{
    return join(request.objectName, bindingOf(request.operation, source));
}

// Appends to the matches without clearing them, so a class with three roles can call it once for
// each result role. The index is built afresh on each call, from the join rule passed in, which
// may differ from the role's own.
void AssociationClassProvider::collect(Matches& matches, std::size_t role, const JoinRule& join,
                                       const JoinKey& key) const
{
    const JoinIndex endpoints(m_paths[role], join);
    for (const Uint32 index : endpoints.find(key)) {
        matches.push_back({role, index});
    }
}

} // namespace Pegasus

// The pattern of the association classes. A class adds its rule and, if it must, overrides a hook.
#pragma once

#include "model/association_rule.h"
#include "model/class_object.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Pegasus {

/// A request for what is associated with an object. The references operations use only the object.
struct Traversal {
    enum class Operation { associators, associatorNames, references, referenceNames };

    Operation operation;
    const CIMObjectPath& objectName;
    CIMName resultClass;
    String role;
    String resultRole;
};

/// Holds its endpoints and which of them belong together. Association instances and their paths are made only for
/// the answer that returns them.
class AssociationClassProvider : public ClassObject {
public:
    CIMInstance getInstance(const CIMObjectPath& instanceName, const InstanceShape& shape) const override;
    Array<CIMInstance> enumInstances(const CIMName& className, const InstanceShape& shape) const override;
    Array<CIMObjectPath> enumInstanceNames() const override;

    // These two refuse a role, result role or result class that does not fit the object by throwing the bare status
    // code CIM_ERR_NOT_SUPPORTED, which is no CIMException.
    Array<CIMObject> associators(const Traversal& request) const;
    Array<CIMObjectPath> associatorNames(const Traversal& request) const;

    Array<CIMObject> references(const Traversal& request) const;
    Array<CIMObjectPath> referenceNames(const Traversal& request) const;

protected:
    using Operation = Traversal::Operation;

    struct EndpointIndex {
        std::size_t role;
        Uint32 index;
    };
    using Matches = std::vector<EndpointIndex>;
    using Tuples = std::vector<EndpointTuple>;

    /// `endpointShape` is how associators would return the endpoints; a request for names has none to give.
    AssociationClassProvider(const AssociationRule& rule, const CIMOMHandle& cimom, const OperationContext& context,
                             const InstanceShape* endpointShape);

    // The hooks. In each, `source` is the role of the request's object.

    /// Writes the lines with which a traversal begins.
    virtual void traceOpening(const Traversal& request) const;

    /// Called for each path of an enumeration of names.
    virtual void traceReference(const CIMObjectPath&) const {}

    virtual WhichBinding bindingOf(Operation, std::size_t /*source*/) const { return WhichBinding::last; }
    virtual bool accepts(const Traversal& request, std::size_t source) const;

    /// The endpoints that belong with the object.
    virtual Matches match(const Traversal& request, std::size_t source) const;

    /// The associations that name the object.
    virtual Tuples referringTo(const Traversal& request, std::size_t source) const;

    // For the hooks.

    /// Writes a line that begins with the class name.
    template <class... Pieces>
    void trace(const Pieces&... pieces) const
    {
        writeProviderLog(m_rule.className, pieces...);
    }

    /// The opening lines without the first, which only names the operation.
    void traceArguments(const Traversal& request) const;

    JoinKey joinKeyOf(const Traversal& request, std::size_t source, const JoinRule& join) const;

    /// Appends the role's endpoints that have that join key.
    void collect(Matches& matches, std::size_t role, const JoinRule& join, const JoinKey& key) const;

    const CIMObjectPath& endpointPath(EndpointIndex endpoint) const { return m_paths[endpoint.role][endpoint.index]; }
    std::span<const CIMObjectPath> endpointPaths(std::size_t role) const { return itemsOf(m_paths[role]); }
    const Tuples& associations() const { return m_associations; }

private:
    /// Fills m_paths and m_instances.
    void takeEndpoints(const CIMOMHandle& cimom, const OperationContext& context, const InstanceShape* endpointShape);

    Matches traverse(const Traversal& request) const;
    Tuples findReferences(const Traversal& request) const;

    Array<CIMKeyBinding> keysOf(const EndpointTuple& association) const;
    CIMObjectPath pathOf(const EndpointTuple& association) const;
    NamedValues valuesOf(const EndpointTuple& association) const;
    CIMInstance instanceOf(const EndpointTuple& association) const;

    const AssociationRule& m_rule;
    CIMName m_className;
    EndpointPaths m_paths;
    std::vector<Array<CIMInstance>> m_instances; // like m_paths; empty for a request for names
    std::optional<LocalHost> m_host;
    Tuples m_associations;
};

/// The base of a class that has a static member function `rule`.
template <class Self>
class AssociationClass : public AssociationClassProvider {
public:
    /// For a request that returns instances.
    AssociationClass(const CIMOMHandle& cimom, const InstanceShape& shape)
        : AssociationClassProvider(Self::rule(), cimom, shape.context, &shape)
    {
    }

    /// For a request that returns names.
    AssociationClass(const CIMOMHandle& cimom, const OperationContext& context)
        : AssociationClassProvider(Self::rule(), cimom, context, nullptr)
    {
    }
};

} // namespace Pegasus

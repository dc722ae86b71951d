// What the objects that serve a CIM class have in common.
#pragma once

#include "model/object_model.h"
#include "model/values.h"

#include <utility>
#include <vector>

namespace Pegasus {

/// How a request wants its instances. It takes effect through the class definition that the server hands out.
struct InstanceShape {
    const OperationContext& context;
    bool includeQualifiers = true;
    bool includeClassOrigin = true;
    CIMPropertyList propertyList;
};

/// A snapshot of one class's instances, complete when its constructor returns and never changed afterwards.
class ClassObject {
public:
    ClassObject(const ClassObject&) = delete;
    ClassObject& operator=(const ClassObject&) = delete;
    virtual ~ClassObject() = default;

    /// The result's path is only the class name. Throws CIM_ERR_NOT_FOUND.
    virtual CIMInstance getInstance(const CIMObjectPath& instanceName, const InstanceShape& shape) const = 0;

    /// The paths have keys, but neither host nor namespace.
    virtual Array<CIMInstance> enumInstances(const CIMName& className, const InstanceShape& shape) const = 0;

    /// Full paths, in the order of enumInstances.
    virtual Array<CIMObjectPath> enumInstanceNames() const = 0;

protected:
    explicit ClassObject(CIMOMHandle cimom) : m_cimomHandle(std::move(cimom)) {}

    /// Asks the server for the class, and makes an instance with its qualifiers and its properties' defaults.
    CIMInstance blankInstance(const CIMName& className, const InstanceShape& shape) const;

    /// Sets those of the values that the instance has a property for.
    static void fill(CIMInstance& instance, const NamedValues& values);

    /// The same for one of many instances of one definition: `hints`, kept from one to the next, holds where each
    /// value found its property before, which spares nearly every search.
    static void fill(CIMInstance& instance, const NamedValues& values, std::vector<Uint32>& hints);
    static void setKeys(CIMInstance& instance, const Array<CIMKeyBinding>& keys);

    [[noreturn]] static void throwNotFound();

    /// Mutable since none of the handle's operations is const.
    mutable CIMOMHandle m_cimomHandle;
};

} // namespace Pegasus

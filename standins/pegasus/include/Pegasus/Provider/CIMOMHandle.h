/*
 * Declares a copyable handle that forwards a provider's requests to a shared Internal::Cimom.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>

#include <memory>

namespace Pegasus {

// Declarations are enough even for the types returned by value, but a caller of an operation must
// include the full definition.
class CIMClass;
class CIMInstance;
class CIMName;
class CIMNamespaceName;
class CIMPropertyList;
class OperationContext;

namespace Internal {
class Cimom;
}

/// A provider's way back into the server. As in the real library, the operations are not const.
class STANDIN_API CIMOMHandle {
public:
    // Makes an empty handle, on which each operation throws UninitializedObjectException.
    CIMOMHandle() = default;
    explicit CIMOMHandle(std::shared_ptr<Internal::Cimom> cimom) : m_cimom(std::move(cimom)) {}

    CIMClass getClass(const OperationContext& context, const CIMNamespaceName& nameSpace, const CIMName& className,
                      Boolean localOnly, Boolean includeQualifiers, Boolean includeClassOrigin,
                      const CIMPropertyList& propertyList);
    Array<CIMInstance> enumerateInstances(const OperationContext& context, const CIMNamespaceName& nameSpace,
                                          const CIMName& className, Boolean deepInheritance, Boolean localOnly,
                                          Boolean includeQualifiers, Boolean includeClassOrigin,
                                          const CIMPropertyList& propertyList);

private:
    Internal::Cimom& cimom() const;

    // Copies of the handle share this object, which lives at least as long as any of them holds
    // it.
    std::shared_ptr<Internal::Cimom> m_cimom;
};

} // namespace Pegasus

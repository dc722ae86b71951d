/*
 * Forwards the operations of CIMOMHandle to the server object behind it. Each one goes through
 * cimom(), which checks for an empty handle first, and then drops the arguments that
 * Internal::Cimom has no parameter for.
 */
#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Provider/CIMOMHandle.h>
#include <Pegasus/Server/Internal.h>

namespace Pegasus {

// Defined out of line, so that the interface's type identity has its home in this library.
Internal::Cimom::~Cimom() = default;

Internal::Cimom& CIMOMHandle::cimom() const
{
    // Without this check, an operation on a default-made handle would dereference null.
    if (!m_cimom) {
        throw UninitializedObjectException(Internal::Reason{"the CIMOMHandle belongs to no server"});
    }
    // The reference does not own the object; it stays valid while this handle or another owner
    // keeps it.
    return *m_cimom;
}

// The object model keeps no class origin, so there is none to include.

CIMClass CIMOMHandle::getClass(const OperationContext& /*context*/, const CIMNamespaceName& nameSpace,
                               const CIMName& className, Boolean localOnly, Boolean includeQualifiers,
                               Boolean /*includeClassOrigin*/, const CIMPropertyList& propertyList)
{
    return cimom().getClass(nameSpace, className, localOnly, includeQualifiers, propertyList);
}

Array<CIMInstance> CIMOMHandle::enumerateInstances(const OperationContext& /*context*/,
                                                   const CIMNamespaceName& nameSpace, const CIMName& className,
                                                   Boolean deepInheritance, Boolean localOnly,
                                                   Boolean includeQualifiers, Boolean /*includeClassOrigin*/,
                                                   const CIMPropertyList& propertyList)
{
    return cimom().enumerateInstances(nameSpace, className, deepInheritance, localOnly, includeQualifiers,
                                      propertyList);
}

} // namespace Pegasus

/*
 * Declares the interface through which a provider answers queries about how objects are linked.
 * Each of the four operations starts from one object path, narrows the search by class and role,
 * and reports through the handler it is given, since it returns nothing.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMProvider.h>

namespace Pegasus {

// The virtual base gives a provider that implements several of these interfaces a single
// CIMProvider, and so one initialize and one terminate to override.
class STANDIN_API CIMAssociationProvider : public virtual CIMProvider {
public:
    ~CIMAssociationProvider() override;

    virtual void associators(const OperationContext& context, const CIMObjectPath& objectName,
                             const CIMName& associationClass, const CIMName& resultClass, const String& role,
                             const String& resultRole, Boolean includeQualifiers, Boolean includeClassOrigin,
                             const CIMPropertyList& propertyList, ObjectResponseHandler& handler) = 0;
    virtual void associatorNames(const OperationContext& context, const CIMObjectPath& objectName,
                                 const CIMName& associationClass, const CIMName& resultClass, const String& role,
                                 const String& resultRole, ObjectPathResponseHandler& handler) = 0;
    // There is no separate associationClass here: the results are the association objects
    // themselves, so resultClass filters those.
    virtual void references(const OperationContext& context, const CIMObjectPath& objectName,
                            const CIMName& resultClass, const String& role, Boolean includeQualifiers,
                            Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                            ObjectResponseHandler& handler) = 0;
    virtual void referenceNames(const OperationContext& context, const CIMObjectPath& objectName,
                                const CIMName& resultClass, const String& role, ObjectPathResponseHandler& handler) = 0;
};

} // namespace Pegasus

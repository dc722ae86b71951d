/*
 * Declares the interface for reading and changing instances. Every operation returns void and
 * passes its outcome to a handler, whose type shows what is delivered: instances, object paths, or
 * no object at all. Each operation is pure, so a concrete provider must override even those it
 * does not support.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMProvider.h>

namespace Pegasus {

// Inherits CIMProvider virtually, so that a class which also implements associations or
// indications converts to CIMProvider without ambiguity.
class STANDIN_API CIMInstanceProvider : public virtual CIMProvider {
public:
    ~CIMInstanceProvider() override;

    virtual void getInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                             Boolean includeQualifiers, Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                             InstanceResponseHandler& handler) = 0;
    virtual void enumerateInstances(const OperationContext& context, const CIMObjectPath& classReference,
                                    Boolean includeQualifiers, Boolean includeClassOrigin,
                                    const CIMPropertyList& propertyList, InstanceResponseHandler& handler) = 0;
    virtual void enumerateInstanceNames(const OperationContext& context, const CIMObjectPath& classReference,
                                        ObjectPathResponseHandler& handler) = 0;
    virtual void modifyInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                                const CIMInstance& instanceObject, Boolean includeQualifiers,
                                const CIMPropertyList& propertyList, ResponseHandler& handler) = 0;
    // Answers with an object path, because the new instance's path may differ from the reference
    // passed in; modifyInstance and deleteInstance deliver no object.
    virtual void createInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                                const CIMInstance& instanceObject, ObjectPathResponseHandler& handler) = 0;
    virtual void deleteInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                                ResponseHandler& handler) = 0;
};

} // namespace Pegasus

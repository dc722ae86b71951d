// The provider object, through which the CIM server reaches everything else.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMParamValue.h>
#include <Pegasus/Common/ResponseHandler.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMIndicationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>
#include <Pegasus/Provider/CIMOMHandle.h>

#include <memory>

namespace Pegasus {

class Agent;
class Dispatcher;

class Varnel_FC_HBAProvider : public CIMInstanceProvider, public CIMAssociationProvider, public CIMIndicationProvider {
public:
    Varnel_FC_HBAProvider();
    Varnel_FC_HBAProvider(const Varnel_FC_HBAProvider&) = delete;
    Varnel_FC_HBAProvider& operator=(const Varnel_FC_HBAProvider&) = delete;
    ~Varnel_FC_HBAProvider() override;

    /// Returns once every adapter has been scanned.
    void initialize(CIMOMHandle& cimom) override;

    /// Safe at any time, also after an initialize that failed.
    void terminate() override;

    void getInstance(const OperationContext& context, const CIMObjectPath& instanceReference, Boolean includeQualifiers,
                     Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                     InstanceResponseHandler& handler) override;
    void enumerateInstances(const OperationContext& context, const CIMObjectPath& classReference,
                            Boolean includeQualifiers, Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                            InstanceResponseHandler& handler) override;
    void enumerateInstanceNames(const OperationContext& context, const CIMObjectPath& classReference,
                                ObjectPathResponseHandler& handler) override;
    void modifyInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                        const CIMInstance& instanceObject, Boolean includeQualifiers,
                        const CIMPropertyList& propertyList, ResponseHandler& handler) override;
    void createInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                        const CIMInstance& instanceObject, ObjectPathResponseHandler& handler) override;
    void deleteInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                        ResponseHandler& handler) override;

    /// The test method. The class is no method provider, so only a caller that knows the class itself gets here.
    virtual void invokeMethod(const OperationContext& context, const CIMObjectPath& objectReference,
                              const CIMName& methodName, const Array<CIMParamValue>& inParameters,
                              MethodResultResponseHandler& handler);

    void associators(const OperationContext& context, const CIMObjectPath& objectName, const CIMName& associationClass,
                     const CIMName& resultClass, const String& role, const String& resultRole,
                     Boolean includeQualifiers, Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                     ObjectResponseHandler& handler) override;
    void associatorNames(const OperationContext& context, const CIMObjectPath& objectName,
                         const CIMName& associationClass, const CIMName& resultClass, const String& role,
                         const String& resultRole, ObjectPathResponseHandler& handler) override;
    void references(const OperationContext& context, const CIMObjectPath& objectName, const CIMName& resultClass,
                    const String& role, Boolean includeQualifiers, Boolean includeClassOrigin,
                    const CIMPropertyList& propertyList, ObjectResponseHandler& handler) override;
    void referenceNames(const OperationContext& context, const CIMObjectPath& objectName, const CIMName& resultClass,
                        const String& role, ObjectPathResponseHandler& handler) override;

    void enableIndications(IndicationResponseHandler& handler) override;

    /// Does not return while a delivery through the handler is in progress.
    void disableIndications() override;

    void createSubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                            const Array<CIMObjectPath>& classNames, const CIMPropertyList& propertyList,
                            Uint16 repeatNotificationPolicy) override;
    void modifySubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                            const Array<CIMObjectPath>& classNames, const CIMPropertyList& propertyList,
                            Uint16 repeatNotificationPolicy) override;
    void deleteSubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                            const Array<CIMObjectPath>& classNames) override;

    /// Sends the alert to the subscribers. Runs on the polling thread too, and must not take the request mutex.
    static void m_generateIndication();

private:
    void start(CIMOMHandle& cimom);

    /// Deletes the class objects and stops the core, as far as they are there.
    void stop();

    /// Throws unless the provider is initialised.
    Dispatcher& dispatcher();

    std::unique_ptr<Agent> m_agent;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

} // namespace Pegasus

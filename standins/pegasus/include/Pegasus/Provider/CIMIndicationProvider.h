/*
 * Declares the interface for a provider that sends indications. Unlike the other operations,
 * enableIndications takes a handler for use beyond a single answer, while the subscription calls
 * take none and return nothing, so they can report failure only by throwing.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Provider/CIMProvider.h>

namespace Pegasus {

// Inherits CIMProvider virtually, so that combining this with another provider interface leaves
// one shared base.
class STANDIN_API CIMIndicationProvider : public virtual CIMProvider {
public:
    ~CIMIndicationProvider() override;

    virtual void enableIndications(IndicationResponseHandler& handler) = 0;
    virtual void disableIndications() = 0;
    virtual void createSubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                                    const Array<CIMObjectPath>& classNames, const CIMPropertyList& propertyList,
                                    Uint16 repeatNotificationPolicy) = 0;
    // Takes the same arguments as createSubscription; subscriptionName tells which subscription is
    // meant.
    virtual void modifySubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                                    const Array<CIMObjectPath>& classNames, const CIMPropertyList& propertyList,
                                    Uint16 repeatNotificationPolicy) = 0;
    virtual void deleteSubscription(const OperationContext& context, const CIMObjectPath& subscriptionName,
                                    const Array<CIMObjectPath>& classNames) = 0;
};

} // namespace Pegasus

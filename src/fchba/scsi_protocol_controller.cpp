/*
 * Publishes one controller for each inventory device, keyed by the port name alone; the key takes
 * no serial number, so no VPD is read here.
 */
#include "fchba/classes.h"

#include "core/inventory_view.h"

namespace Pegasus {

Varnel_FC_SCSIProtocolController::Varnel_FC_SCSIProtocolController(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "DeviceID"})
{
    writeProviderLog("In Varnel_FC_SCSIProtocolController::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        addHosted(host, {keyProperty("DeviceID", identifierText(device.portWWN())), {"MaxUnitsControlled", Uint32{0}}});
    }
}

} // namespace Pegasus

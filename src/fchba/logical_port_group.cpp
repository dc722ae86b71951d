/*
 * Publishes one group for each inventory device, keyed host_serial_node_port. Devices that share a
 * node name get equal Name and ElementName values, and the port name at the end of the key keeps
 * their InstanceIDs apart.
 */
#include "fchba/classes.h"

#include "core/inventory_view.h"
#include "fchba/vpd.h"

namespace Pegasus {

Varnel_FC_LogicalPortGroup::Varnel_FC_LogicalPortGroup(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "InstanceID"})
{
    writeProviderLog("In Varnel_FC_LogicalPortGroup::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        // On a 4 Gb chip this reads the VPD from the adapter.
        const String serial = readSerialNumber(device, "Varnel_FC_LogicalPortGroup:buildInstancesAndReferences");
        const String nodeName = identifierText(device.nodeWWN());
        const String id = host.text() + "_" + serial + "_" + nodeName + "_" + identifierText(device.portWWN());
        add(host,
            {keyProperty("InstanceID", id), {"Name", nodeName}, {"NameFormat", "WWN"}, {"ElementName", nodeName}});
    }
    writeProviderLog("Varnel_FC_LogicalPortGroup::leaving buildInstancesAndReferences\n");
}

} // namespace Pegasus

/*
 * Publishes one logical network for each adapter port in the inventory. The constructor does the
 * whole job: it walks the inventory once and hands each port's properties to the base class, which
 * answers requests from them. The port's world-wide name is the key.
 */
#include "hdr/classes.h"

#include "core/inventory_view.h"

namespace Pegasus {

Varnel_FC_LogicalNetwork::Varnel_FC_LogicalNetwork(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {.className = className,
                                    .matchKey = "Name",
                                    .trace = {.afterEnumeration = "Returning from enumInstances...\n"}})
{
    writeProviderLog("In Varnel_FC_LogicalNetwork::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        // One text feeds the key, InstanceName and CollectionID, and with ":SCSIOverFC" appended
        // the NameFormat, so these agree within an instance.
        const String name = identifierText(device.portWWN());
        addHosted(host, {
                            keyProperty("Name", name),
                            {"InstanceName", name},
                            {"CollectionID", name},
                            {"NameFormat", name + ":SCSIOverFC"},
                            {"NetworkType", Uint16{18}}, // Fibre Channel
                            {"OtherProtocolType", ""},
                        });
    }
    writeProviderLog("In Varnel_FC_LogicalNetwork::returning from buildInstancesAndReferences\n");
}

} // namespace Pegasus

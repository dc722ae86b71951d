// The two ends of a SCSI path.
#include "hdr/classes.h"

#include "core/inventory_view.h"

namespace Pegasus {
namespace {

// Published as Role. Apart from the name, this is the one property in which the endpoints of the
// two classes differ.
constexpr Uint16 initiatorRole = 2;
constexpr Uint16 targetRole = 3;

// The name serves as both key and ElementName, so it must be unique within its class on this host.
NamedValues endpoint(const String& name, Uint16 role)
{
    return {
        keyProperty("Name", name),
        {"ProtocolIFType", Uint16{56}}, // Fibre Channel
        {"ConnectionType", Uint16{2}},  // Fibre Channel
        {"Role", role},
        {"ElementName", name},
        operationalStatusOk(),
        {"OtherTypeDescription", ""},
    };
}

} // namespace

// The Name is the adapter port name with nothing added. The associations with FC ports and with
// targets and logical units compare it whole.
Varnel_FC_SCSIProtocolEndpointHBA::Varnel_FC_SCSIProtocolEndpointHBA(const CIMOMHandle& cimom)
    : InstanceClassProvider(
          cimom,
          {.className = className,
           .matchKey = "Name",
           .trace = {.afterEnumeration = "In Varnel_FC_SCSIProtocolEndpointHBA:: returning from enumInstances...\n"}})
{
    writeProviderLog("Varnel_FC_SCSIProtocolEndpointHBA::Inside buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        writeProviderLog("Varnel_FC_SCSIProtocolEndpointHBA::creating HBA SCSIProtocolEndpointHBA...\n");
        addHosted(host, endpoint(identifierText(device.portWWN()), initiatorRole));
    }
    writeProviderLog("Varnel_FC_SCSIProtocolEndpointHBA::Returning from buildInstancesAndReferences\n");
}

// Targets are not merged across adapters. If A and B both see T, the result is A_T and B_T, two
// keys for two paths.
Varnel_FC_SCSIProtocolEndpointTarget::Varnel_FC_SCSIProtocolEndpointTarget(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "Name"})
{
    writeProviderLog("Varnel_FC_SCSIProtocolEndpointTarget::Inside buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        for (const CoreTarget& target : device.targets) {
            writeProviderLog("Varnel_FC_SCSIProtocolEndpointTarget::creating target SCSIProtocolEndpointTarget...\n");
            addHosted(host, endpoint(targetEndpointName(device, target), targetRole));
        }
    }
    writeProviderLog("Varnel_FC_SCSIProtocolEndpointTarget::Returning from buildInstancesAndReferences\n");
}

// The order of the pieces and the single underscore are relied on elsewhere: the triple
// association takes the leading sixteen characters as the adapter port and those after the first
// underscore as the target port. Extents put this same text at the start of their DeviceID, so a
// change here changes their keys too.
String targetEndpointName(const CoreDevice& device, const CoreTarget& target)
{
    return identifierText(device.portWWN()) + "_" + identifierText(target.portWWN);
}

} // namespace Pegasus

/*
 * Publishes protocol endpoints for the adapter ports and for the target ports they see, all built
 * in the constructor during one walk of the inventory. The suffix of a name tells the two kinds
 * apart, and its first piece is the port name on which the association with FC ports joins.
 */
#include "hdr/classes.h"

#include "core/inventory_view.h"

#include <set>

namespace Pegasus {
namespace {

// The discovering port is the adapter's name for a target and the word "Self" for an adapter port.
NamedValues endpoint(const String& name, const String& discoveringPort)
{
    return {
        keyProperty("Name", name),
        {"NameFormat", "Port World Wide Name underscore SCSIOverFC"},
        {"ProtocolType", Uint16{18}}, // Fibre Channel
        {"OtherTypeDescription", "SCSIOverFC"},
        {"DiscoveringFCPort", discoveringPort},
    };
}

} // namespace

Varnel_FC_ProtocolEndpoint::Varnel_FC_ProtocolEndpoint(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "Name"})
{
    writeProviderLog("Varnel_FC_ProtocolEndpoint::Inside buildInstancesAndReferences\n");
    const LocalHost host;

    // A target's name here leaves the adapter out, and two instances cannot share a path: the first adapter wins.
    std::set<Wwn> published;
    for (const CoreDevice& device : InventoryView()) {
        const String adapter = identifierText(device.portWWN());
        for (const CoreTarget& target : device.targets) {
            writeProviderLog("Varnel_FC_ProtocolEndpoint::creating target ProtocolEndpoint...\n");
            // The second member is true only on first insertion. If adapters A and B both see T,
            // T_Target_SCSIOverFC appears once, with A as DiscoveringFCPort when A is walked
            // first.
            if (published.insert(target.portWWN).second) {
                addHosted(host, endpoint(identifierText(target.portWWN) + "_Target_SCSIOverFC", adapter));
            }
        }
        writeProviderLog("Varnel_FC_ProtocolEndpoint::creating HBA ProtocolEndpoint...\n");
        addHosted(host, endpoint(adapter + "_HBA_SCSIOverFC", "Self"));
    }
    writeProviderLog("Varnel_FC_ProtocolEndpoint::Returning from buildInstancesAndReferences\n");
}

} // namespace Pegasus

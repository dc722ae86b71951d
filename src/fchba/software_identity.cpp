/*
 * Publishes three software identities for each inventory device, one for each row of a table:
 * driver, firmware and BIOS. The three share the stem host_serial_port and differ in the suffix,
 * as in host_serial_port_BIOS.
 */
#include "fchba/classes.h"

#include "core/inventory_view.h"
#include "fchba/vpd.h"

namespace Pegasus {
namespace {

struct SoftwareKind {
    const char* idSuffix;
    Uint16 classification;
    const char* namePrefix;
    // A pointer to member, so that one loop can read a different version field of the node
    // property for each row.
    std::array<char, 32> KVNodeProperty::*version;
};

constexpr SoftwareKind softwareKinds[] = {
    {"_Driver", 2, "Varnel HBA driver ", &KVNodeProperty::driverVersion},
    {"_Firmware", 10, "Varnel HBA firmware ", &KVNodeProperty::firmwareVersion},
    {"_BIOS", 11, "Varnel HBA BIOS ", &KVNodeProperty::biosVersion},
};

} // namespace

Varnel_FC_SoftwareIdentity::Varnel_FC_SoftwareIdentity(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "InstanceID"})
{
    writeProviderLog("In Varnel_FC_SoftwareIdentity::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        const String serial = readSerialNumber(device, "Varnel_FC_SoftwareIdentity:buildInstancesAndReferences");
        // The serial number has to stay between the first and second underscore, where
        // Assoc_SoftwareIdentity_PortController cuts it out as its join key.
        const String port = host.text() + "_" + serial + "_" + identifierText(device.portWWN());
        for (const SoftwareKind& kind : softwareKinds) {
            const String version = deviceText(FieldText(device.nodeProperty.*kind.version));
            add(host, {
                          keyProperty("InstanceID", port + kind.idSuffix),
                          {"Classifications", arrayOf({kind.classification})},
                          {"Name", String(kind.namePrefix) + version},
                          {"Manufacturer", g_manufacturer},
                          {"VersionString", version},
                      });
        }
    }
}

} // namespace Pegasus

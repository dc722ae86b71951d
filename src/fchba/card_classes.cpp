// The classes with one instance for each card. It is built from the first of the card's ports.
#include "fchba/classes.h"

#include "core/inventory_view.h"
#include "fchba/vpd.h"

namespace Pegasus {
namespace {

/// The first word of the model text.
String modelOf(const CoreDevice& device)
{
    const std::string text = FieldText(device.nodeProperty.modelName);
    return deviceText(text.substr(0, text.find(' ')));
}

} // namespace

Varnel_FC_Product::Varnel_FC_Product(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "IdentifyingNumber"})
{
    writeProviderLog("In Varnel_FC_Product::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        const String serial = readSerialNumber(device, "Varnel_FC_Product:buildInstancesAndReferences");
        if (has(serial)) {
            continue;
        }
        const String name = modelOf(device);
        const String version = deviceText(FieldText(device.nodeProperty.driverVersion));
        add(host, {
                      keyProperty("Name", name),
                      keyProperty("IdentifyingNumber", serial),
                      keyProperty("Vendor", g_manufacturer),
                      keyProperty("Version", version),
                      {"ElementName", String(g_manufacturer) + "_" + version + "_" + name},
                  });
    }
    writeProviderLog("Varnel_FC_Product::leaving buildInstancesAndReferences\n");
}

Varnel_FC_PhysicalPackage::Varnel_FC_PhysicalPackage(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "Tag"})
{
    writeProviderLog("In Varnel_FC_PhysicalPackage::buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        const String serial = readSerialNumber(device, "Varnel_FC_PhysicalPackage:buildInstancesAndReferences");
        if (!has(serial)) {
            add(host, {
                          keyProperty("Tag", serial),
                          keyProperty("CreationClassName", className),
                          {"Model", modelOf(device)},
                          {"Manufacturer", g_manufacturer},
                          {"SerialNumber", serial},
                      });
        }
    }
    writeProviderLog("Varnel_FC_PhysicalPackage::leaving buildInstancesAndReferences\n");
}

Varnel_FC_PortController::Varnel_FC_PortController(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {.className = className,
                                    .matchKey = "DeviceID",
                                    .trace = {.afterEnumeration = "Returning from enumInstances...\n"}})
{
    writeProviderLog("In Varnel_FC_PortController::buildVarnelHBAInstances\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        const String serial = readSerialNumber(device, "Varnel_FC_PortController:buildVarnelHBAInstances");
        if (!has(serial)) {
            addHosted(host, {
                                keyProperty("DeviceID", serial),
                                {"ProtocolSupported", Uint16{10}}, // SCSI Fibre Channel Protocol
                                operationalStatusOk(),
                                {"ElementName", serial},
                                {"ControllerType", Uint16{4}}, // FC
                            });
        }
    }
}

} // namespace Pegasus

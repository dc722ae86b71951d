// The associations of the FC HBA profile.
#pragma once

#include "model/association_class.h"

namespace Pegasus {

// Declares only its rule; the rest comes from the base template, which receives the class itself
// as its argument.
struct Assoc_ComputerSystem_PortController final : AssociationClass<Assoc_ComputerSystem_PortController> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

struct Assoc_ComputerSystem_SCSIProtocolController final
    : AssociationClass<Assoc_ComputerSystem_SCSIProtocolController> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

struct Assoc_ComputerSystem_FCPort final : AssociationClass<Assoc_ComputerSystem_FCPort> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    void traceOpening(const Traversal& request) const override;
};

struct Assoc_ComputerSystem_LogicalPortGroup final : AssociationClass<Assoc_ComputerSystem_LogicalPortGroup> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

/// Drivers only.
struct Assoc_ComputerSystem_SoftwareIdentity final : AssociationClass<Assoc_ComputerSystem_SoftwareIdentity> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The software's InstanceID carries the serial number as its second part, while the controller's
// DeviceID is compared whole.
struct Assoc_SoftwareIdentity_PortController final : AssociationClass<Assoc_SoftwareIdentity_PortController> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    WhichBinding bindingOf(Operation operation, std::size_t source) const override;
    // Adds trace output around the base's match and returns the base's result unchanged.
    Matches match(const Traversal& request, std::size_t source) const override;
};

// The package's Tag is matched with the controller's DeviceID.
struct Assoc_PhysicalPackage_PortController final : AssociationClass<Assoc_PhysicalPackage_PortController> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The product's IdentifyingNumber is matched with the package's Tag.
struct Assoc_Product_PhysicalPackage final : AssociationClass<Assoc_Product_PhysicalPackage> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The FC port's DeviceID is serial_node_port, so ports of one card have its first part in common.
struct Assoc_PortController_FCPort final : AssociationClass<Assoc_PortController_FCPort> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The SCSI controller's DeviceID is the port name alone, which is just the last part of the FC
// port's DeviceID, so the two keys are not equal as they stand.
struct Assoc_SCSIProtocolController_FCPort final : AssociationClass<Assoc_SCSIProtocolController_FCPort> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The group's InstanceID is the host text and an underscore, followed by the same serial_node_port
// that forms the port's DeviceID.
struct Assoc_LogicalPortGroup_FCPort final : AssociationClass<Assoc_LogicalPortGroup_FCPort> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

// The statistics' InstanceID is node_port: the port's DeviceID without the serial number and its
// underscore.
struct Assoc_FCPort_FCPortStatistics final : AssociationClass<Assoc_FCPort_FCPortStatistics> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

} // namespace Pegasus

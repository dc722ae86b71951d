// The instance classes of the FC HBA profile. A card is all the adapter ports that share a serial number.
#pragma once

#include "core/coredb.h"
#include "model/instance_class.h"

namespace Pegasus {

/// The host.
class Varnel_FC_ComputerSystem final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.ComputerSystem;
    explicit Varnel_FC_ComputerSystem(const CIMOMHandle& cimom);

    /// As it was named when this object was built.
    const LocalHost& host() const { return m_host; }

private:
    LocalHost m_host;
};

/// The first call builds the object; later ones ignore their handle.
const Varnel_FC_ComputerSystem& getComputerSystemProvider(const CIMOMHandle& cimom);

/// One for each card.
class Varnel_FC_Product final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.Product;
    explicit Varnel_FC_Product(const CIMOMHandle& cimom);
};

/// One for each card.
class Varnel_FC_PhysicalPackage final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.PhysicalPackage;
    explicit Varnel_FC_PhysicalPackage(const CIMOMHandle& cimom);
};

/// One for each card.
class Varnel_FC_PortController final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.PortController;
    explicit Varnel_FC_PortController(const CIMOMHandle& cimom);
};

/// One for each port, whose properties it reads afresh into the inventory.
class Varnel_FC_FCPort final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.FCPort;
    explicit Varnel_FC_FCPort(const CIMOMHandle& cimom);

private:
    void createHBAFCPorts(const LocalHost& host, CoreDevice& device);
};

/// One for each port, whose counters it reads afresh into the inventory.
class Varnel_FC_FCPortStatistics final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.FCPortStatistics;
    explicit Varnel_FC_FCPortStatistics(const CIMOMHandle& cimom);
};

/// One for each port.
class Varnel_FC_LogicalPortGroup final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.LogicalPortGroup;
    explicit Varnel_FC_LogicalPortGroup(const CIMOMHandle& cimom);
};

/// One for each port.
class Varnel_FC_SCSIProtocolController final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.SCSIProtocolController;
    explicit Varnel_FC_SCSIProtocolController(const CIMOMHandle& cimom);
};

/// The driver, the firmware and the BIOS of each port.
class Varnel_FC_SoftwareIdentity final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.SoftwareIdentity;
    explicit Varnel_FC_SoftwareIdentity(const CIMOMHandle& cimom);
};

} // namespace Pegasus

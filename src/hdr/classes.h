// The instance classes of the Host Discovered Resources profile. They read the inventory and call no library.
#pragma once

#include "core/coredb.h"
#include "model/instance_class.h"

namespace Pegasus {

/// One for each adapter port and one for each target port, however many adapters see it.
class Varnel_FC_ProtocolEndpoint final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.ProtocolEndpoint;
    explicit Varnel_FC_ProtocolEndpoint(const CIMOMHandle& cimom);
};

/// One for each adapter port.
class Varnel_FC_LogicalNetwork final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.LogicalNetwork;
    explicit Varnel_FC_LogicalNetwork(const CIMOMHandle& cimom);
};

/// The initiator of each adapter port.
class Varnel_FC_SCSIProtocolEndpointHBA final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.SCSIProtocolEndpointHBA;
    explicit Varnel_FC_SCSIProtocolEndpointHBA(const CIMOMHandle& cimom);
};

/// One for each target of each adapter port.
class Varnel_FC_SCSIProtocolEndpointTarget final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.SCSIProtocolEndpointTarget;
    explicit Varnel_FC_SCSIProtocolEndpointTarget(const CIMOMHandle& cimom);
};

/// ADAPTERPORT_TARGETPORT, with which the DeviceIDs of the target's extents begin too.
String targetEndpointName(const CoreDevice& device, const CoreTarget& target);

/// One for each logical unit of each target of each adapter port.
class Varnel_FC_StorageExtent final : public InstanceClassProvider {
public:
    static constexpr const char* className = g_classNames.StorageExtent;
    explicit Varnel_FC_StorageExtent(const CIMOMHandle& cimom);

private:
    void createLunStorageExtent(const LocalHost& host, const String& targetName, const CoreLun& lun);
};

} // namespace Pegasus

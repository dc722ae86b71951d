// What ties the discovered resources to the FC ports and to the host.
#include "hdr/associations.h"

#include "fchba/host_roles.h"
#include "hdr/classes.h"

#include <utility>

namespace Pegasus {
namespace {

/// Joined by the port's world-wide name, which ends its DeviceID.
AssociationRule portRule(const char* className, NameList portClasses, AssociationRole endpoint)
{
    // An empty portClasses puts no limit on the result class when ports are the result, because
    // accepts passes an empty list.
    return {
        .className = className,
        .roles = {{g_roleNames.Antecedent,
                   owned<Varnel_FC_FCPort>,
                   joinOn("DeviceID", {afterLastUnderscore}),
                   {"DeviceID"},
                   std::move(portClasses)},
                  std::move(endpoint)},
        .trace = {.capitalLeaving = true},
    };
}

// The host's Name is matched with the SystemName of each endpoint, so the endpoint's own name
// plays no part in the join. That name counts only among the service keys, which tell one endpoint
// from another when references are looked up.
AssociationRule hostedEndpointRule(const char* className, const InstanceSource& endpoint, NameList endpointClasses)
{
    return {
        .className = className,
        .roles = {{g_roleNames.Antecedent,
                   processWide<getComputerSystemProvider>,
                   joinOn("Name"),
                   {"Name"},
                   anySystemClass()},
                  {g_roleNames.Dependent, endpoint, joinOn("SystemName"), serviceKeys(), std::move(endpointClasses)}},
        .trace = {.capitalLeaving = true},
    };
}

} // namespace

// Endpoint names are PORT_HBA_SCSIOverFC or PORT_Target_SCSIOverFC, and the cut keeps PORT. With
// adapter port P and target port T, the port whose DeviceID ends in P joins P_HBA_SCSIOverFC,
// while T_Target_SCSIOverFC finds no partner unless T is itself a port of this host.
const AssociationRule& Assoc_FCPort_ProtocolEndpoint::rule()
{
    static const AssociationRule rule = portRule(g_classNames.FCPort_ProtocolEndpoint, {},
                                                 {g_roleNames.Dependent, owned<Varnel_FC_ProtocolEndpoint>,
                                                  joinOn("Name", {beforeFirstUnderscore}), serviceKeys()});
    return rule;
}

// An initiator's Name is the bare adapter port name, so it needs no cut to equal the end of the
// port's DeviceID. Adding a suffix to that Name would break this join.
const AssociationRule& Assoc_FCPort_SCSIProtocolEndpointHBA::rule()
{
    static const AssociationRule rule = portRule(g_classNames.FCPort_SCSIProtocolEndpointHBA, {"CIM_FCPort"},
                                                 {g_roleNames.Dependent,
                                                  owned<Varnel_FC_SCSIProtocolEndpointHBA>,
                                                  joinOn("Name"),
                                                  serviceKeys(),
                                                  {"CIM_SCSIProtocolEndpoint"}});
    return rule;
}

const AssociationRule& Assoc_ComputerSystem_SCSIProtocolEndpointHBA::rule()
{
    static const AssociationRule rule = hostedEndpointRule(
        g_classNames.ComputerSystem_SCSIProtocolEndpointHBA, owned<Varnel_FC_SCSIProtocolEndpointHBA>,
        {"CIM_SCSIProtocolEndpoint", "Varnel_FC_SCSIProtocolEndpoint", g_classNames.SCSIProtocolEndpointHBA});
    return rule;
}

Assoc_ComputerSystem_SCSIProtocolEndpointHBA::~Assoc_ComputerSystem_SCSIProtocolEndpointHBA()
{
    // In one piece: joining pieces allocates, and a destructor must not throw.
    writeProviderLog("Assoc_ComputerSystem_SCSIProtocolEndpointHBA: Inside destructor.\n");
}

// A target seen through two adapter ports has two endpoints, A_T and B_T. Both carry the host as
// their system, so the host is associated with each of them.
const AssociationRule& Assoc_ComputerSystem_SCSIProtocolEndpointTarget::rule()
{
    static const AssociationRule rule = hostedEndpointRule(
        g_classNames.ComputerSystem_SCSIProtocolEndpointTarget, owned<Varnel_FC_SCSIProtocolEndpointTarget>,
        {"CIM_SCSIProtocolEndpoint", g_classNames.SCSIProtocolEndpointTarget});
    return rule;
}

// Extents are identified by DeviceID and not by the service keys of an endpoint, hence the system
// device rule in place of hostedEndpointRule.
const AssociationRule& Assoc_ComputerSystem_StorageExtent::rule()
{
    static const AssociationRule rule = systemDeviceRule(g_classNames.ComputerSystem_StorageExtent,
                                                         owned<Varnel_FC_StorageExtent>, "CIM_StorageExtent");
    return rule;
}

} // namespace Pegasus

// What belongs to the hosting computer system. Its name is the one it had at start, while these elements take the
// name afresh, so nothing pairs once the host's address has changed.
#include "fchba_assoc/associations.h"

#include "fchba/host_roles.h"

namespace Pegasus {
namespace {

/// An InstanceID begins with the host's name, and a software identity's ends in its kind.
JoinKey hostOfDriver(const CIMObjectPath& software, WhichBinding which)
{
    const String id = keyValue(software, "InstanceID", which);
    return String::equalNoCase(afterLastUnderscore(id), "Driver") ? JoinKey(beforeFirstUnderscore(id)) : std::nullopt;
}

} // namespace

const AssociationRule& Assoc_ComputerSystem_PortController::rule()
{
    static const AssociationRule rule = systemDeviceRule(g_classNames.ComputerSystem_PortController,
                                                         owned<Varnel_FC_PortController>, "CIM_PortController");
    return rule;
}

const AssociationRule& Assoc_ComputerSystem_SCSIProtocolController::rule()
{
    static const AssociationRule rule =
        systemDeviceRule(g_classNames.ComputerSystem_SCSIProtocolController, owned<Varnel_FC_SCSIProtocolController>,
                         "CIM_SCSIProtocolController");
    return rule;
}

const AssociationRule& Assoc_ComputerSystem_FCPort::rule()
{
    static const AssociationRule rule =
        systemDeviceRule(g_classNames.ComputerSystem_FCPort, owned<Varnel_FC_FCPort>, "CIM_FCPort");
    return rule;
}

void Assoc_ComputerSystem_FCPort::traceOpening(const Traversal& request) const
{
    AssociationClass::traceOpening(request);
    if (request.operation == Operation::associators) {
        trace(": inside associators, resultClass- ", clientText(request.resultClass), "\n");
    }
}

const AssociationRule& Assoc_ComputerSystem_LogicalPortGroup::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ComputerSystem_LogicalPortGroup,
        .roles = {hostRole(g_roleNames.Antecedent, {"CIM_System"}, joinOn("Name")),
                  {g_roleNames.Dependent,
                   owned<Varnel_FC_LogicalPortGroup>,
                   joinOn("InstanceID", {beforeFirstUnderscore}),
                   {"InstanceID"},
                   {"CIM_LogicalPortGroup"}}},
    };
    return rule;
}

const AssociationRule& Assoc_ComputerSystem_SoftwareIdentity::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ComputerSystem_SoftwareIdentity,
        .roles = {hostRole(g_roleNames.System, {"CIM_System"}, joinOn("Name")),
                  {g_roleNames.InstalledSoftware,
                   owned<Varnel_FC_SoftwareIdentity>,
                   hostOfDriver,
                   {"InstanceID"},
                   {"CIM_SoftwareIdentity"}}},
    };
    return rule;
}

} // namespace Pegasus

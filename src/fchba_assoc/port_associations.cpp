// What belongs to an FC port, joined by a piece of its DeviceID: SERIAL_NODENAME_PORTNAME.
#include "fchba_assoc/associations.h"

#include "fchba/classes.h"

namespace Pegasus {
namespace {

// Passed as the trace setting of the rules built here. The provider then logs "Inside " with one
// blank in enumInstances and ": Leaving" with a capital after buildAssociations.
constexpr AssociationRule::Spelling portSpelling{.capitalLeaving = true, .oneBlankAfterInside = true};
constexpr Uint16 readWrite = 2;

// The cut shapes the join key alone, while the identity stays the whole DeviceID. For S1_N1_P1,
// beforeFirstUnderscore joins on S1, afterFirstUnderscore on N1_P1 and afterLastUnderscore on P1.
AssociationRole portRole(const char* name, KeyCut cut)
{
    return {name, owned<Varnel_FC_FCPort>, joinOn("DeviceID", {cut}), {"DeviceID"}};
}

// The controller joins on its uncut DeviceID, so controllerOfPort must cut exactly that value out
// of a port's DeviceID.
AssociationRule controllerRule(const char* className, const InstanceSource& controller, KeyCut controllerOfPort)
{
    return {
        .className = className,
        .roles = {{g_roleNames.Antecedent, controller, joinOn("DeviceID"), {"DeviceID"}},
                  portRole(g_roleNames.Dependent, controllerOfPort)},
        .constants = {{"AccessMode", readWrite}},
        .trace = portSpelling,
    };
}

} // namespace

const AssociationRule& Assoc_PortController_FCPort::rule()
{
    static const AssociationRule rule =
        controllerRule(g_classNames.PortController_FCPort, owned<Varnel_FC_PortController>, beforeFirstUnderscore);
    return rule;
}

const AssociationRule& Assoc_SCSIProtocolController_FCPort::rule()
{
    static const AssociationRule rule = controllerRule(g_classNames.SCSIProtocolController_FCPort,
                                                       owned<Varnel_FC_SCSIProtocolController>, afterLastUnderscore);
    return rule;
}

// The group loses its first two pieces and the port its first, so a group H_X_N1_P1 meets a port
// S1_N1_P1 on N1_P1.
const AssociationRule& Assoc_LogicalPortGroup_FCPort::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.LogicalPortGroup_FCPort,
        .roles = {{g_roleNames.Collection,
                   owned<Varnel_FC_LogicalPortGroup>,
                   joinOn("InstanceID", {afterFirstUnderscore, afterFirstUnderscore}),
                   {"InstanceID"}},
                  portRole(g_roleNames.Member, afterFirstUnderscore)},
        .trace = portSpelling,
    };
    return rule;
}

// Both sides join on the text after their last underscore, so the statistics' InstanceID must end
// in the same port name as the port's DeviceID.
const AssociationRule& Assoc_FCPort_FCPortStatistics::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.FCPort_FCPortStatistics,
        .roles = {portRole(g_roleNames.ManagedElement, afterLastUnderscore),
                  {g_roleNames.Stats,
                   owned<Varnel_FC_FCPortStatistics>,
                   joinOn("InstanceID", {afterLastUnderscore}),
                   {"InstanceID"}}},
        .trace = portSpelling,
    };
    return rule;
}

} // namespace Pegasus

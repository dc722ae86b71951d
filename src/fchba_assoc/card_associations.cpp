// What belongs to one card, joined by its serial number.
#include "fchba_assoc/associations.h"

#include "fchba/classes.h"

namespace Pegasus {
namespace {

/// The serial number that a path of Assoc_SoftwareIdentity_PortController carries in that role.
String serialOf(const CIMObjectPath& path, std::size_t role)
{
    // The path must carry the role's join key, since the result is dereferenced at once.
    return *Assoc_SoftwareIdentity_PortController::rule().roles[role].join(path, WhichBinding::last);
}

// The loops only trace; the pairs come from pairByJoinKey. Two controllers and six software
// identities make twelve turns and 24 trace lines.
std::vector<EndpointTuple> pairAndTraceEveryKey(const AssociationRule& rule, const EndpointPaths& paths)
{
    for (const CIMObjectPath& controller : itemsOf(paths[role2])) {
        for (const CIMObjectPath& software : itemsOf(paths[role1])) {
            writeProviderLog(rule.className, ": role1_nodename_key: ", serialOf(software, role1), "\n");
            writeProviderLog(rule.className, ": role2_nodename_key: ", serialOf(controller, role2), "\n");
        }
    }
    return pairByJoinKey(rule, paths);
}

} // namespace

// Pairs a product with the package whose Tag matches its IdentifyingNumber. The rule is a
// function-local static, built on the first call, so the returned reference stays valid
// afterwards.
const AssociationRule& Assoc_Product_PhysicalPackage::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.Product_PhysicalPackage,
        .roles =
            {{g_roleNames.GroupComponent, owned<Varnel_FC_Product>, joinOn("IdentifyingNumber"), {"IdentifyingNumber"}},
             {g_roleNames.PartComponent, owned<Varnel_FC_PhysicalPackage>, joinOn("Tag"), {"Tag"}}},
    };
    return rule;
}

// The package's Tag and the controller's DeviceID are joined without any cutting, so both must
// hold the serial number in the same form.
const AssociationRule& Assoc_PhysicalPackage_PortController::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.PhysicalPackage_PortController,
        .roles = {{g_roleNames.Antecedent, owned<Varnel_FC_PhysicalPackage>, joinOn("Tag"), {"Tag"}},
                  {g_roleNames.Dependent, owned<Varnel_FC_PortController>, joinOn("DeviceID"), deviceKeys()}},
        .trace = {.capitalLeaving = true},
    };
    return rule;
}

// The software side cuts its key twice: host_SER_port_Driver loses everything up to the first
// underscore, then everything from the next one on, leaving SER to be matched with the
// controller's DeviceID. The three identities of a port therefore share one join key.
const AssociationRule& Assoc_SoftwareIdentity_PortController::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.SoftwareIdentity_PortController,
        .roles = {{g_roleNames.Antecedent,
                   owned<Varnel_FC_SoftwareIdentity>,
                   joinOn("InstanceID", {afterFirstUnderscore, beforeFirstUnderscore}),
                   {"InstanceID"},
                   {"CIM_SoftwareIdentity", g_classNames.SoftwareIdentity}},
                  {g_roleNames.Dependent,
                   owned<Varnel_FC_PortController>,
                   joinOn("DeviceID"),
                   deviceKeys(),
                   {"CIM_PortController", g_classNames.PortController}}},
        .constants = {{"UpgradeCondition", Uint16{3}}}, // owner upgradeable
        .trace = {.capitalLeaving = true},
        .buildAssociations = pairAndTraceEveryKey,
    };
    return rule;
}

WhichBinding Assoc_SoftwareIdentity_PortController::bindingOf(Operation operation, std::size_t source) const
{
    // Matters for a path that binds its key more than once: only associatorNames asked from the
    // software side takes the first binding.
    return operation == Operation::associatorNames && source == role1 ? WhichBinding::first : WhichBinding::last;
}

auto Assoc_SoftwareIdentity_PortController::match(const Traversal& request, std::size_t source) const -> Matches
{
    const bool instances = request.operation == Operation::associators;
    if (source == role1 && !request.resultClass.isNull()) {
        trace(instances ? " (associators)" : " (associatorNames)", ": resultClass is PortController!");
    }
    // The result is settled here; what follows only traces.
    Matches matches = AssociationClass::match(request, source);

    const String serial = *joinKeyOf(request, source, rule().roles[source].join);
    // Serves the trace only; the comparison below uses the serial number as it came.
    const String shownSerial = clientText(serial);
    if (source == role2) {
        const char* member = instances ? "::matchRole1Instances" : "::matchRole1References";
        // Asked from a controller, this lists each software identity, matching or not.
        for (const CIMObjectPath& software : endpointPaths(role1)) {
            trace(member, ":role1_nodename_key: ", serialOf(software, role1), "\n");
            trace(member, ":role2_nodename_key: ", shownSerial, "\n");
        }
    } else if (instances) {
        trace("::matchRole2Instances:role1_nodename_key = ", shownSerial, "\n");
    } else {
        trace("::role1_nodename_key: ", shownSerial, "...\n");
        for (const CIMObjectPath& controller : endpointPaths(role2)) {
            trace("::role2_nodename_key: ", serialOf(controller, role2), "...\n");
            // Repeats the comparison for the trace alone, without regard to case; changing it
            // would not alter what is returned.
            if (String::equalNoCase(serialOf(controller, role2), serial)) {
                trace("::keys match, appending reference...\n");
            }
        }
    }
    return matches;
}

} // namespace Pegasus

// Initiators are named ADAPTERPORT, target endpoints ADAPTERPORT_TARGETPORT, and extents begin like the latter. An
// initiator joins the other two on the adapter's port; those two join each other on the target's port alone, so a
// target that two adapters see gives each extent a triple with both of its endpoints.
#include "hdr/associations.h"

#include "hdr/classes.h"

namespace Pegasus {
namespace {

String leadingPortName(const String& value)
{
    constexpr Uint32 digits = 16;
    return value.subString(0, digits);
}

/// The rule by which an endpoint in one role joins those in another.
JoinRule joinOf(std::size_t role, std::size_t other)
{
    const AssociationRole& own = Assoc_HBA_Target_LUN::rule().roles[role];
    if (role == role1 || other == role1) {
        return own.join;
    }
    return joinOn(own.identityKeys.front(), {afterFirstUnderscore, leadingPortName});
}

/// Ordered by extent, then by target endpoint, then by initiator.
std::vector<EndpointTuple> joinTriples(const AssociationRule&, const EndpointPaths& paths)
{
    const JoinIndex initiators(paths[role1], joinOf(role1, role3));
    const JoinIndex targets(paths[role2], joinOf(role2, role3));
    const JoinRule adapterOfExtent = joinOf(role3, role1);
    const JoinRule targetOfExtent = joinOf(role3, role2);

    std::vector<EndpointTuple> triples;
    for (Uint32 extent = 0; extent < paths[role3].size(); ++extent) {
        const CIMObjectPath& path = paths[role3][extent];
        const auto ownInitiators = initiators.find(adapterOfExtent(path, WhichBinding::last));
        for (const Uint32 target : targets.find(targetOfExtent(path, WhichBinding::last))) {
            for (const Uint32 initiator : ownInitiators) {
                triples.push_back({initiator, target, extent});
            }
        }
    }
    return triples;
}

} // namespace

const AssociationRule& Assoc_HBA_Target_LUN::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.HBA_Target_LUN,
        .roles = {{g_roleNames.Initiator, owned<Varnel_FC_SCSIProtocolEndpointHBA>, joinOn("Name"), {"Name"}},
                  {g_roleNames.Target,
                   owned<Varnel_FC_SCSIProtocolEndpointTarget>,
                   joinOn("Name", {leadingPortName}),
                   {"Name"}},
                  {g_roleNames.LogicalUnit,
                   owned<Varnel_FC_StorageExtent>,
                   joinOn("DeviceID", {leadingPortName}),
                   {"DeviceID"}}},
        .trace = {.capitalLeaving = true},
        .buildAssociations = joinTriples,
    };
    return rule;
}

void Assoc_HBA_Target_LUN::traceOpening(const Traversal& request) const
{
    AssociationClass::traceOpening(request);
    if (request.operation == Operation::associatorNames) {
        trace(": inside associatorNames, role- ", clientText(request.role), "\n");
        trace(": inside associatorNames, resultRole- ", clientText(request.resultRole), "\n");
    }
}

WhichBinding Assoc_HBA_Target_LUN::bindingOf(Operation operation, std::size_t) const
{
    return operation == Operation::associators ? WhichBinding::last : WhichBinding::first;
}

bool Assoc_HBA_Target_LUN::accepts(const Traversal&, std::size_t) const
{
    return true;
}

auto Assoc_HBA_Target_LUN::match(const Traversal& request, std::size_t source) const -> Matches
{
    constexpr const char* others[] = {"::matchRole2Role3", "::matchRole1Role3", "::matchRole1Role2"};
    constexpr const char* own[] = {"_forRole1", "_forRole2", "_forRole3"};
    trace(others[source], request.operation == Operation::associators ? "Instances" : "References", own[source],
          ": coming inside...\n");

    Matches matches;
    for (const std::size_t result : {role1, role2, role3}) {
        if (result != source) {
            collect(matches, result, joinOf(result, source), joinKeyOf(request, source, joinOf(source, result)));
        }
    }
    return matches;
}

} // namespace Pegasus

// The associations of the registered profiles. They compare no keys: a registration is known by a word of its kind in
// its InstanceID, in exactly that spelling, and belongs with every endpoint of the other role.
#include "server/associations.h"

#include "fchba/host_roles.h"
#include "server/classes.h"

#include <algorithm>
#include <utility>

namespace Pegasus {
namespace {

constexpr const char* fcHbaWord = "FCHBAProfile";
constexpr const char* serverWord = "ServerProfile";

JoinKey joinIf(bool condition)
{
    return condition ? JoinKey(String()) : std::nullopt;
}

/// Whether a registration's identifier is of the kind that the word tells. The host text, which ends the identifier,
/// may hold any word.
bool isOfKind(const String& instanceId, const char* word)
{
    return holdsWord(registrationKind(instanceId), word);
}

/// A profile whose path binds InstanceID more than once is of each kind that one of them tells.
bool anyIsOfKind(const CIMObjectPath& path, const char* word)
{
    return std::ranges::any_of(itemsOf(path.getKeyBindings()), [word](const CIMKeyBinding& binding) {
        return String::equalNoCase(binding.getName().getString(), "InstanceID") && isOfKind(binding.getValue(), word);
    });
}

JoinRule anyIdHolds(const char* word)
{
    return [word](const CIMObjectPath& path, WhichBinding) { return joinIf(anyIsOfKind(path, word)); };
}

JoinRule idHolds(const char* word)
{
    return [word](const CIMObjectPath& path, WhichBinding which) {
        return joinIf(isOfKind(keyValue(path, "InstanceID", which), word));
    };
}

AssociationRole profileRole(const char* name, JoinRule join)
{
    return {name,
            processWide<getRegisteredProfileProvider>,
            std::move(join),
            {"InstanceID"},
            {"CIM_RegisteredProfile", g_classNames.RegisteredProfile}};
}

AssociationRole subProfileRole(JoinRule join)
{
    return {g_roleNames.Dependent,
            processWide<getRegisteredSubProfileProvider>,
            std::move(join),
            {"InstanceID"},
            {"CIM_RegisteredSubProfile", g_classNames.RegisteredSubProfile}};
}

AssociationRule softwareRule(const char* className, AssociationRole registration)
{
    return {
        .className = className,
        .roles = {{g_roleNames.Antecedent,
                   owned<Varnel_FC_SoftwareIdentity>,
                   joinAll(),
                   {"InstanceID"},
                   {"CIM_SoftwareIdentity", g_classNames.SoftwareIdentity}},
                  std::move(registration)},
        .trace = {.capitalLeaving = true},
    };
}

/// Writes the line once for each profile and element that do not pair.
std::vector<EndpointTuple> pairAndTraceRefusals(const AssociationRule& rule, const EndpointPaths& paths,
                                                const char* line)
{
    std::vector<EndpointTuple> pairs = pairByJoinKey(rule, paths);
    for (std::size_t count = pairs.size(); count < std::size_t{paths[role1].size()} * paths[role2].size(); ++count) {
        writeProviderLog(rule.className, line);
    }
    return pairs;
}

/// The first association, unless the object is another profile than the one that the element conforms to.
std::vector<EndpointTuple> conformanceOf(const CIMObjectPath& object, const char* word,
                                         const std::vector<EndpointTuple>& associations)
{
    const bool isProfile = holdsWord(object.toString(), g_classNames.RegisteredProfile);
    if (associations.empty() || (isProfile && !anyIsOfKind(object, word))) {
        return {};
    }
    return {associations.front()};
}

void traceObjectName(const AssociationRule& rule, const Traversal& request)
{
    if (request.operation == Traversal::Operation::referenceNames) {
        writeProviderLog(rule.className, ": objectName: ", clientText(request.objectName), "...\n");
    }
}

} // namespace

const AssociationRule& Assoc_RegisteredProfile_ComputerSystem::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.RegisteredProfile_ComputerSystem,
        .roles = {profileRole(g_roleNames.ConformantStandard, anyIdHolds(fcHbaWord)),
                  hostRole(g_roleNames.ManagedElement, anySystemClass(), joinAll())},
        .buildAssociations =
            [](const AssociationRule& self, const EndpointPaths& paths) {
                return pairAndTraceRefusals(self, paths, ": FCHBAProfile not found in InstanceID");
            },
    };
    return rule;
}

auto Assoc_RegisteredProfile_ComputerSystem::referringTo(const Traversal& request, std::size_t) const -> Tuples
{
    return conformanceOf(request.objectName, fcHbaWord, associations());
}

const AssociationRule& Assoc_RegisteredProfile_ObjectManager::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.RegisteredProfile_ObjectManager,
        .roles = {profileRole(g_roleNames.ConformantStandard, anyIdHolds(serverWord)),
                  {.name = g_roleNames.ManagedElement,
                   .endpoint = processWide<getObjectManagerProvider>,
                   .join = joinAll(),
                   .resultClasses = {"CIM_ObjectManager", g_classNames.ObjectManager}}},
        .buildAssociations =
            [](const AssociationRule& self, const EndpointPaths& paths) {
                return pairAndTraceRefusals(self, paths, ": ServerProfile not found in InstanceID...\n");
            },
    };
    return rule;
}

void Assoc_RegisteredProfile_ObjectManager::traceOpening(const Traversal& request) const
{
    AssociationClass::traceOpening(request);
    traceObjectName(rule(), request);
}

auto Assoc_RegisteredProfile_ObjectManager::match(const Traversal& request, std::size_t source) const -> Matches
{
    Matches matches = AssociationClass::match(request, source);
    if (request.operation == Operation::associatorNames && source == role1 && matches.empty()) {
        trace("::matchRole2References: returning empty array...\n");
    }
    return matches;
}

auto Assoc_RegisteredProfile_ObjectManager::referringTo(const Traversal& request, std::size_t) const -> Tuples
{
    return conformanceOf(request.objectName, serverWord, associations());
}

const AssociationRule& Assoc_RegisteredProfile_RegisteredSubProfile::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.RegisteredProfile_RegisteredSubProfile,
        .roles = {profileRole(g_roleNames.Antecedent, idHolds("FCHBA")), subProfileRole(idHolds("FCInitiator"))},
    };
    return rule;
}

void Assoc_RegisteredProfile_RegisteredSubProfile::traceOpening(const Traversal& request) const
{
    AssociationClass::traceOpening(request);
    traceObjectName(rule(), request);
}

WhichBinding Assoc_RegisteredProfile_RegisteredSubProfile::bindingOf(Operation operation, std::size_t source) const
{
    return source == role1 || operation == Operation::associators ? WhichBinding::first : WhichBinding::last;
}

auto Assoc_RegisteredProfile_RegisteredSubProfile::match(const Traversal& request, std::size_t source) const -> Matches
{
    Matches matches = AssociationClass::match(request, source);
    if (source == role1) {
        // There is one subprofile, so a match is that one.
        trace("::role2_instanceid_key: ", clientText(keyValue(request.objectName, "InstanceID", WhichBinding::first)),
              "\n");
        trace("::role1_instanceid_key: ", keyValue(endpointPath({role2, 0}), "InstanceID"), "\n");
        if (!matches.empty()) {
            trace(request.operation == Operation::associators ? "::" : ": ", "about to append an instance...\n");
        }
    }
    return matches;
}

const AssociationRule& Assoc_SoftwareIdentity_RegisteredProfile::rule()
{
    static const AssociationRule rule =
        softwareRule(g_classNames.SoftwareIdentity_RegisteredProfile, profileRole(g_roleNames.Dependent, joinAll()));
    return rule;
}

auto Assoc_SoftwareIdentity_RegisteredProfile::referringTo(const Traversal& request, std::size_t source) const -> Tuples
{
    Tuples referring = SoftwareRegistration::referringTo(request, source);
    if (request.operation == Operation::referenceNames) {
        const String id = clientText(keyValue(request.objectName, "InstanceID"));
        trace(": referenceNames: className- ", clientText(request.objectName.getClassName()), "\n");
        trace(": referenceNames: instanceid_si1- ", source == role1 ? id : String(), "\n");
        trace(": referenceNames: instanceid_rp1- ", source == role2 ? id : String(), "\n");
        for (const EndpointTuple& association : referring) {
            trace(": referenceNames (match): ", source == role1 ? "instanceid_s12- " : "instanceid_rp2- ",
                  keyValue(endpointPath({source, association[source]}), "InstanceID"), "\n");
        }
    }
    return referring;
}

const AssociationRule& Assoc_SoftwareIdentity_RegisteredSubProfile::rule()
{
    static const AssociationRule rule =
        softwareRule(g_classNames.SoftwareIdentity_RegisteredSubProfile, subProfileRole(joinAll()));
    return rule;
}

Assoc_SoftwareIdentity_RegisteredSubProfile::~Assoc_SoftwareIdentity_RegisteredSubProfile()
{
    writeProviderLog("Inside destructor...\n");
}

void Assoc_SoftwareIdentity_RegisteredSubProfile::traceOpening(const Traversal& request) const
{
    SoftwareRegistration::traceOpening(request);
    if (request.operation == Operation::associators) {
        trace(": inside associators, result class- ", clientText(request.resultClass), "\n");
    }
}

} // namespace Pegasus

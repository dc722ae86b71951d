// How the host, the object manager, its namespaces and its communication mechanism hang together.
#include "server/associations.h"

#include "fchba/host_roles.h"
#include "server/classes.h"

namespace Pegasus {
namespace {

constexpr InstanceSource objectManager = processWide<getObjectManagerProvider>;
constexpr InstanceSource commMech = processWide<getCIMXMLCommMechProvider>;

AssociationRole managerRole(const char* key)
{
    return {g_roleNames.Antecedent, objectManager, joinOn(key), {key}, {"CIM_ObjectManager", objectManager.className}};
}

NameList commMechClasses()
{
    return {"CIM_CIMXMLCommunicationMechanism", commMech.className};
}

} // namespace

const AssociationRule& Assoc_ComputerSystem_ObjectManager::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ComputerSystem_ObjectManager,
        .roles = {hostRole(g_roleNames.Antecedent, {"CIM_System"}),
                  hostedRole(g_roleNames.Dependent, objectManager, serviceKeys(), {"CIM_ObjectManager"})},
    };
    return rule;
}

const AssociationRule& Assoc_ComputerSystem_CommMech::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ComputerSystem_CommMech,
        .roles = {hostRole(g_roleNames.Antecedent),
                  hostedRole(g_roleNames.Dependent, commMech, serviceKeys(), commMechClasses())},
    };
    return rule;
}

void Assoc_ComputerSystem_CommMech::traceReference(const CIMObjectPath& path) const
{
    trace(": class reference- ", path.toString(), "\n");
}

const AssociationRule& Assoc_ObjectManager_Namespace::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ObjectManager_Namespace,
        .roles = {managerRole("Name"),
                  {g_roleNames.Dependent,
                   processWide<getNamespaceProvider>,
                   joinOn("ObjectManagerName"),
                   {"ObjectManagerName", "Name"},
                   {"CIM_Namespace", g_classNames.Namespace}}},
    };
    return rule;
}

const AssociationRule& Assoc_ObjectManager_CommMech::rule()
{
    static const AssociationRule rule{
        .className = g_classNames.ObjectManager_CommMech,
        .roles = {managerRole("SystemName"),
                  {g_roleNames.Dependent, commMech, joinOn("SystemName"), {"SystemName"}, commMechClasses()}},
    };
    return rule;
}

} // namespace Pegasus

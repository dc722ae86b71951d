// The two roles of an association between the hosting computer system and one of its elements, in any profile.
#pragma once

#include "fchba/classes.h"
#include "model/association_rule.h"

#include <utility>

namespace Pegasus {

inline NameList anySystemClass()
{
    return {"CIM_System", "CIM_ComputerSystem", g_classNames.ComputerSystem};
}

inline AssociationRole hostRole(const char* name, NameList resultClasses = anySystemClass(),
                                JoinRule join = joinOnBoth("Name", "CreationClassName"))
{
    return {name,
            processWide<getComputerSystemProvider>,
            std::move(join),
            {"Name", "CreationClassName"},
            std::move(resultClasses)};
}

/// The counterpart of the host's usual join: the element names its system in two of its keys.
inline AssociationRole hostedRole(const char* name, const InstanceSource& element, NameList identityKeys,
                                  NameList resultClasses)
{
    return {name, element, joinOnBoth("SystemName", "SystemCreationClassName"), std::move(identityKeys),
            std::move(resultClasses)};
}

/// The association of the host with its devices of one class, which may also be asked for by their DMTF class.
inline AssociationRule systemDeviceRule(const char* className, const InstanceSource& device, const char* dmtfClass)
{
    return {
        .className = className,
        .roles = {hostRole(g_roleNames.GroupComponent),
                  hostedRole(g_roleNames.PartComponent, device, deviceKeys(), {dmtfClass, device.className})},
    };
}

} // namespace Pegasus

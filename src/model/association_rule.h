// How an association class states what is its own: its roles, their endpoints, and which of those belong together.
#pragma once

#include "model/instance_class.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Pegasus {

/// Two endpoints belong together when both have a join key and the two are equal without regard to case.
using JoinKey = std::optional<String>;
using JoinRule = std::function<JoinKey(const CIMObjectPath&, WhichBinding)>;

// Cuts of a key's value. A value that lacks the underscore is taken whole.
String beforeFirstUnderscore(const String& value);
String afterFirstUnderscore(const String& value);
String afterLastUnderscore(const String& value);

using KeyCut = String (*)(const String&);

/// The key's value, after each of the cuts in turn.
JoinRule joinOn(const char* key, std::initializer_list<KeyCut> cuts = {});

/// The values of two keys together.
JoinRule joinOnBoth(const char* key1, const char* key2);

/// The same join key for every endpoint.
JoinRule joinAll();

struct AssociationRole {
    const char* name;
    InstanceSource endpoint;
    JoinRule join;
    NameList identityKeys;  ///< by which references knows an object in this role
    NameList resultClasses; ///< under which associators may be asked for this role's objects; empty: any
};

// Roles are numbered from 0 in the order of the rule.
inline constexpr std::size_t role1 = 0;
inline constexpr std::size_t role2 = 1;
inline constexpr std::size_t role3 = 2;

/// One association instance: for each role, the index of its endpoint.
using EndpointTuple = std::array<Uint32, 3>;

/// The endpoints' paths, by role.
using EndpointPaths = std::vector<Array<CIMObjectPath>>;

struct AssociationRule;

/// Pairs the endpoints of two roles, ordered by the second and then by the first.
std::vector<EndpointTuple> pairByJoinKey(const AssociationRule& rule, const EndpointPaths& paths);

struct AssociationRule {
    /// Spelling of the trace lines.
    struct Spelling {
        bool capitalLeaving = false;
        bool oneBlankAfterInside = false;
    };

    const char* className;
    std::vector<AssociationRole> roles;
    NamedValues constants; ///< further properties, the same in every instance
    Spelling trace;
    std::vector<EndpointTuple> (*buildAssociations)(const AssociationRule&, const EndpointPaths&) = pairByJoinKey;

    /// The role whose endpoint is of that class.
    std::optional<std::size_t> roleOf(const CIMName& endpointClass) const;
};

/// Finds endpoints by their join key.
class JoinIndex {
public:
    JoinIndex(const Array<CIMObjectPath>& paths, const JoinRule& join);

    /// Indexes into the paths, ascending.
    std::span<const Uint32> find(const JoinKey& key) const;

private:
    std::unordered_map<std::string, std::vector<Uint32>> m_indexes;
};

/// The keys of a device of the hosting computer system, and those of one of its services or access points.
inline NameList deviceKeys()
{
    return {"SystemName", "SystemCreationClassName", "CreationClassName", "DeviceID"};
}

inline NameList serviceKeys()
{
    return {"SystemName", "SystemCreationClassName", "CreationClassName", "Name"};
}

} // namespace Pegasus

#include "model/association_rule.h"

namespace Pegasus {
namespace {

std::string withoutCase(String text)
{
    text.toLower();
    return static_cast<const char*>(text.getCString());
}

String after(const String& value, Uint32 position)
{
    return position == PEG_NOT_FOUND ? value : value.subString(position + 1);
}

} // namespace

String beforeFirstUnderscore(const String& value)
{
    const Uint32 position = value.find(Char16('_'));
    return position == PEG_NOT_FOUND ? value : value.subString(0, position);
}

String afterFirstUnderscore(const String& value)
{
    return after(value, value.find(Char16('_')));
}

String afterLastUnderscore(const String& value)
{
    return after(value, value.reverseFind(Char16('_')));
}

JoinRule joinOn(const char* key, std::initializer_list<KeyCut> cuts)
{
    return [key, cuts = std::vector(cuts)](const CIMObjectPath& path, WhichBinding which) {
        String value = keyValue(path, key, which);
        for (const KeyCut cut : cuts) {
            value = cut(value);
        }
        return value;
    };
}

JoinRule joinOnBoth(const char* key1, const char* key2)
{
    return [key1, key2](const CIMObjectPath& path, WhichBinding which) {
        return keyValue(path, key1, which) + "\n" + keyValue(path, key2, which);
    };
}

JoinRule joinAll()
{
    return [](const CIMObjectPath&, WhichBinding) { return String(); };
}

std::optional<std::size_t> AssociationRule::roleOf(const CIMName& endpointClass) const
{
    for (std::size_t role = 0; role < roles.size(); ++role) {
        if (isNamed(endpointClass, roles[role].endpoint.className)) {
            return role;
        }
    }
    return std::nullopt;
}

JoinIndex::JoinIndex(const Array<CIMObjectPath>& paths, const JoinRule& join)
{
    for (Uint32 index = 0; index < paths.size(); ++index) {
        if (const JoinKey key = join(paths[index], WhichBinding::last)) {
            m_indexes[withoutCase(*key)].push_back(index);
        }
    }
}

std::span<const Uint32> JoinIndex::find(const JoinKey& key) const
{
    const auto found = key ? m_indexes.find(withoutCase(*key)) : m_indexes.end();
    return found != m_indexes.end() ? found->second : std::span<const Uint32>();
}

std::vector<EndpointTuple> pairByJoinKey(const AssociationRule& rule, const EndpointPaths& paths)
{
    const JoinIndex firsts(paths[role1], rule.roles[role1].join);
    std::vector<EndpointTuple> pairs;
    for (Uint32 second = 0; second < paths[role2].size(); ++second) {
        for (const Uint32 first : firsts.find(rule.roles[role2].join(paths[role2][second], WhichBinding::last))) {
            pairs.push_back({first, second});
        }
    }
    return pairs;
}

} // namespace Pegasus

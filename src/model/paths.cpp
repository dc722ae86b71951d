#include "model/paths.h"

#include "model/names.h"
#include "model/values.h"

namespace Pegasus {

LocalHost::LocalHost() : LocalHost(OSSGetHostAddress()) {}

LocalHost::LocalHost(const OSSHostAddress& address) : m_text(deviceText(address.text)), m_kind(address.kind)
{
    m_location.setNameSpace(CIMNamespaceName(g_namespaceName));
    try {
        m_location.setHost(m_text);
    } catch (const MalformedObjectNameException&) {
        // "<unknown>" or a six-byte address, for instance. The server fills in a missing host.
    }
}

CIMObjectPath LocalHost::path(const CIMName& className, const Array<CIMKeyBinding>& keys) const
{
    CIMObjectPath path = m_location;
    path.setClassName(className);
    path.setKeyBindings(keys);
    return path;
}

String keyValue(const CIMObjectPath& path, const char* key, WhichBinding which, const String& absent)
{
    const String name(key);
    String value = absent;
    for (const CIMKeyBinding& binding : itemsOf(path.getKeyBindings())) {
        if (String::equalNoCase(binding.getName().getString(), name)) {
            value = binding.getValue();
            if (which == WhichBinding::first) {
                break;
            }
        }
    }
    return value;
}

String stripHostAndNamespace(const String& pathText)
{
    // Key values may hold slashes and colons too, so only the text ahead of the first one is searched.
    const String head = pathText.subString(0, std::min(pathText.find(Char16('=')), pathText.size()));
    const Uint32 slash = head.reverseFind(Char16('/'));
    if (slash == PEG_NOT_FOUND) {
        return pathText;
    }
    const Uint32 colon = head.find(slash, Char16(':'));
    return pathText.subString((colon != PEG_NOT_FOUND ? colon : slash) + 1);
}

} // namespace Pegasus

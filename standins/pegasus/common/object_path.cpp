#include "path_parser.h"
#include "text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <algorithm>
#include <span>
#include <string>

namespace Pegasus {

using Internal::Text;

namespace {

[[noreturn]] void throwMalformed(const String& text)
{
    throw MalformedObjectNameException(Internal::Reason{"malformed object name: " + text});
}

CIMObjectPath parseOrThrow(const String& text)
{
    auto path = Internal::PathParser::parse(Text::view(text));
    if (!path) {
        throwMalformed(text);
    }
    return std::move(*path);
}

std::span<const CIMKeyBinding> keysOf(const CIMObjectPath& path)
{
    return {path.getKeyBindings().getData(), path.getKeyBindings().size()};
}

void appendValue(std::u16string& text, const CIMKeyBinding& key)
{
    if (key.getType() == CIMKeyBinding::BOOLEAN || key.getType() == CIMKeyBinding::NUMERIC) {
        text += Text::view(key.getValue());
        return;
    }
    text += u'"';
    for (const char16_t unit : Text::view(key.getValue())) {
        if (Internal::needsEscape(unit)) {
            text += u'\\';
        }
        text += unit;
    }
    text += u'"';
}

bool isSameKey(const CIMKeyBinding& left, const CIMKeyBinding& right)
{
    if (left.getName() != right.getName() || left.getType() != right.getType()) {
        return false;
    }
    switch (left.getType()) {
    case CIMKeyBinding::BOOLEAN:
        return String::equalNoCase(left.getValue(), right.getValue());
    case CIMKeyBinding::REFERENCE:
        return CIMObjectPath(left.getValue()) == CIMObjectPath(right.getValue());
    default:
        return left.getValue() == right.getValue();
    }
}

} // namespace

CIMObjectPath::CIMObjectPath(const String& text) : CIMObjectPath(parseOrThrow(text)) {}

CIMObjectPath::CIMObjectPath(const String& host, CIMNamespaceName nameSpace, CIMName className,
                             const Array<CIMKeyBinding>& keyBindings)
    : m_nameSpace(std::move(nameSpace)),
      m_className(std::move(className))
{
    setHost(host);
    setKeyBindings(keyBindings);
}

void CIMObjectPath::setHost(const String& host)
{
    if (host.size() > 0 && !Internal::isHost(Text::view(host))) {
        throwMalformed(host);
    }
    m_host = host;
}

void CIMObjectPath::setKeyBindings(const Array<CIMKeyBinding>& keyBindings)
{
    Array<CIMKeyBinding> keys = keyBindings;
    for (Uint32 i = 0; i < keyBindings.size(); ++i) {
        const CIMKeyBinding& key = keyBindings[i];
        if (key.getType() != CIMKeyBinding::REFERENCE) {
            continue;
        }
        // A text that is in order already stays shared, which matters when many paths refer to the same objects.
        if (const String sorted = parseOrThrow(key.getValue()).toString(); sorted != key.getValue()) {
            keys[i] = {key.getName(), sorted, key.getType()};
        }
    }
    Internal::sortKeys(keys);
    m_keyBindings = std::move(keys);
}

String CIMObjectPath::toString() const
{
    constexpr std::size_t usualLength = 256;
    std::u16string text;
    text.reserve(usualLength);
    if (m_host.size() > 0) {
        text.append(u"//").append(Text::view(m_host)).append(u"/");
    }
    if (!m_nameSpace.isNull()) {
        text.append(Text::view(m_nameSpace.getString())).append(u":");
    }
    text += Text::view(m_className.getString());
    char16_t separator = u'.';
    for (const CIMKeyBinding& key : keysOf(*this)) {
        text += std::exchange(separator, u',');
        text.append(Text::view(key.getName().getString())).append(u"=");
        appendValue(text, key);
    }
    return Text::make(text);
}

Boolean operator==(const CIMObjectPath& left, const CIMObjectPath& right)
{
    return String::equalNoCase(left.getHost(), right.getHost()) && left.getNameSpace() == right.getNameSpace() &&
           left.getClassName() == right.getClassName() && std::ranges::equal(keysOf(left), keysOf(right), isSameKey);
}

} // namespace Pegasus

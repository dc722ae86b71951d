#include "path_parser.h"

#include <algorithm>
#include <string>

namespace Pegasus::Internal {
namespace {

bool isDecimal(Units text)
{
    return !text.empty() && std::ranges::all_of(text, isDigit);
}

bool isDecimalUpTo(Units text, Units limit)
{
    return isDecimal(text) && (text.size() == limit.size() ? text <= limit : text.size() < limit.size());
}

bool isInteger(Units text)
{
    return isDecimal(text.substr(text.starts_with(u'-') || text.starts_with(u'+') ? 1 : 0));
}

bool isHostLabel(Units label)
{
    return !label.empty() && label.front() != u'-' && std::ranges::all_of(label, [](char16_t unit) {
        return isLetter(unit) || isDigit(unit) || unit == u'_' || unit == u'-';
    });
}

bool comesBefore(const CIMKeyBinding& left, const CIMKeyBinding& right)
{
    return std::ranges::lexicographical_compare(Text::view(left.getName().getString()),
                                                Text::view(right.getName().getString()), {}, lowerCase, lowerCase);
}

} // namespace

bool isHost(Units text)
{
    const auto colon = text.find(u':');
    if (colon != Units::npos && !isDecimalUpTo(text.substr(colon + 1), u"65535")) {
        return false;
    }
    const Units name = text.substr(0, colon);
    if (allPieces(name, u'.', isDecimal)) {
        return std::ranges::count(name, u'.') == 3 &&
               allPieces(name, u'.', [](Units octet) { return isDecimalUpTo(octet, u"255"); });
    }
    return allPieces(name, u'.', isHostLabel);
}

void sortKeys(Array<CIMKeyBinding>& keys)
{
    // Keys that are in order already stay shared with the array they came from.
    if (!std::is_sorted(keys.getData(), keys.getData() + keys.size(), comesBefore)) {
        CIMKeyBinding* first = &keys[0];
        std::stable_sort(first, first + keys.size(), comesBefore);
    }
}

std::optional<CIMObjectPath> PathParser::parse(Units text)
{
    PathParser parser(text);
    if (!parser.readLocation()) {
        return std::nullopt;
    }
    for (Units separator = u"."; !parser.m_rest.empty(); separator = u",") {
        if (!parser.skip(separator) || !parser.readKey()) {
            return std::nullopt;
        }
    }
    sortKeys(parser.m_path.m_keyBindings);
    return std::move(parser.m_path);
}

/// Reads all that comes ahead of the keys.
bool PathParser::readLocation()
{
    const bool hasHost = skip(u"//");
    if (hasHost) {
        const Units host = takeUntil(u'/');
        if (!isHost(host) || !skip(u"/")) {
            return false;
        }
        m_path.m_host = Text::make(host);
    }
    Units name = takeUntil(u'.');
    if (const auto colon = name.find(u':'); colon != Units::npos && isNamespaceName(name.substr(0, colon))) {
        m_path.m_nameSpace = Text::make(name.substr(0, colon));
        name.remove_prefix(colon + 1);
    } else if (hasHost) {
        return false;
    }
    if (!isIdentifier(name)) {
        return false;
    }
    m_path.m_className = Text::make(name);
    return true;
}

bool PathParser::readKey()
{
    const Units nameText = takeUntil(u'=');
    if (!isIdentifier(nameText) || !skip(u"=")) {
        return false;
    }
    const CIMName name = Text::make(nameText);
    if (skip(u"\"")) {
        return readQuotedKey(name);
    }
    const Units value = takeUntil(u',');
    const bool isBoolean = equalNoCase(value, u"true") || equalNoCase(value, u"false");
    if (!isBoolean && !isInteger(value)) {
        return false;
    }
    m_path.m_keyBindings.append({name, Text::make(value), isBoolean ? CIMKeyBinding::BOOLEAN : CIMKeyBinding::NUMERIC});
    return true;
}

bool PathParser::readQuotedKey(const CIMName& name)
{
    std::u16string value;
    for (;;) {
        const auto special = std::ranges::find_if(m_rest, needsEscape);
        const auto plainLength = static_cast<std::size_t>(special - m_rest.begin());
        value += m_rest.substr(0, plainLength);
        m_rest.remove_prefix(plainLength);
        if (skip(u"\"")) {
            break;
        }
        if (!skip(u"\\") || m_rest.empty() || !needsEscape(m_rest.front())) {
            return false;
        }
        value += m_rest.front();
        m_rest.remove_prefix(1);
    }

    // Only the path of an instance, which has keys, makes a reference.
    const auto reference = value.find(u'=') == Units::npos ? std::nullopt : parse(value);
    m_path.m_keyBindings.append(reference ? CIMKeyBinding(name, reference->toString(), CIMKeyBinding::REFERENCE)
                                          : CIMKeyBinding(name, Text::make(value), CIMKeyBinding::STRING));
    return true;
}

bool PathParser::skip(Units expected)
{
    const bool isThere = m_rest.starts_with(expected);
    m_rest.remove_prefix(isThere ? expected.size() : 0);
    return isThere;
}

/// Takes all the rest when there is no `end`.
Units PathParser::takeUntil(char16_t end)
{
    const Units taken = m_rest.substr(0, m_rest.find(end));
    m_rest.remove_prefix(taken.size());
    return taken;
}

} // namespace Pegasus::Internal

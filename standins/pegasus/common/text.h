// The library's own view of text: UTF-16 units, without the checks of the public interface.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/String.h>

#include <string_view>

namespace Pegasus::Internal {

using Units = std::u16string_view;

struct Text {
    static Units view(const String& text);
    static String make(Units units);
    /// `units` must not lie within `text`.
    static void append(String& text, Units units);
};

constexpr bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

constexpr char16_t lowerCase(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

constexpr bool isLetter(char16_t unit)
{
    return lowerCase(unit) >= u'a' && lowerCase(unit) <= u'z';
}

/// Whether every piece of `text` between separators, the empty ones included, satisfies `accept`.
template <class Predicate>
bool allPieces(Units text, char16_t separator, Predicate accept)
{
    for (auto end = text.find(separator); end != Units::npos; end = text.find(separator)) {
        if (!accept(text.substr(0, end))) {
            return false;
        }
        text.remove_prefix(end + 1);
    }
    return accept(text);
}

bool equalNoCase(Units left, Units right);
bool isIdentifier(Units text);
bool isNamespaceName(Units text);

} // namespace Pegasus::Internal

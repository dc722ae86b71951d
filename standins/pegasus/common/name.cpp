#include "text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <algorithm>

namespace Pegasus {
namespace {

const String& checked(const String& text, bool (*isLegal)(Internal::Units))
{
    if (!isLegal(Internal::Text::view(text))) {
        throw InvalidNameException(Internal::Reason{"invalid CIM name: \"" + text + "\""});
    }
    return text;
}

} // namespace

// The identifier of DSP0004.
bool Internal::isIdentifier(Units text)
{
    return !text.empty() && !isDigit(text.front()) && std::ranges::all_of(text, [](char16_t unit) {
        return isLetter(unit) || isDigit(unit) || unit == u'_' || (unit >= 0x80 && unit <= 0xFFEF);
    });
}

bool Internal::isNamespaceName(Units text)
{
    return allPieces(text, u'/', isIdentifier);
}

CIMName::CIMName(const String& text) : Name(checked(text, Internal::isIdentifier)) {}

CIMName::CIMName(const char* text) : CIMName(String(text)) {}

CIMNamespaceName::CIMNamespaceName(const String& text) : Name(checked(text, Internal::isNamespaceName)) {}

CIMNamespaceName::CIMNamespaceName(const char* text) : CIMNamespaceName(String(text)) {}

} // namespace Pegasus

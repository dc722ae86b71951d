#pragma once

#include "text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObjectPath.h>

#include <optional>

namespace Pegasus::Internal {

/// Whether a quoted value has a backslash before this unit.
constexpr bool needsEscape(char16_t unit)
{
    return unit == u'"' || unit == u'\\';
}

/// A host name or an IPv4 address, with or without a port.
bool isHost(Units text);

/// By name, without case. Bindings of one name keep their order.
void sortKeys(Array<CIMKeyBinding>& keys);

/// Reports failure without throwing, because every quoted value is tried as a path and most are none.
class PathParser {
public:
    static std::optional<CIMObjectPath> parse(Units text);

private:
    explicit PathParser(Units text) : m_rest(text) {}

    bool readLocation();
    bool readKey();
    bool readQuotedKey(const CIMName& name);
    bool skip(Units expected);
    Units takeUntil(char16_t end);

    Units m_rest;
    CIMObjectPath m_path;
};

} // namespace Pegasus::Internal

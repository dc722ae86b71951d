// The values of properties, and the way of a device's bytes into them.
#pragma once

#include "core/text.h"
#include "model/object_model.h"

#include <string_view>
#include <type_traits>
#include <vector>

namespace Pegasus {

/// Every text that comes from a device passes through here. The object model would refuse bytes that are not UTF-8,
/// and XML cannot carry control characters: so each byte is taken as the code point of its value, and a control
/// character other than tab, line feed and carriage return becomes "?".
String deviceText(std::string_view bytes);

/// A world-wide name or another identifier, as keys and values show it.
String identifierText(Bytes identifier);

/// The property's text; empty if it is absent, null, or no single string.
String getStringProperty(const CIMInstance& instance, const CIMName& name);

/// The name made once for each text. Class objects give the same few names to thousands of instances, and a copy of a
/// name is far cheaper than a name made anew.
const CIMName& propertyName(const char* text);

/// A property of an instance as a class object builds it.
struct NamedValue {
    template <class Value>
    NamedValue(const char* propertyName, const Value& propertyValue)
        : name(Pegasus::propertyName(propertyName)),
          value(valueOf(propertyValue))
    {
    }

    CIMName name;
    CIMValue value;
    bool isKey = false;

private:
    template <class Value>
    static CIMValue valueOf(const Value& plain)
    {
        // Left to itself, CIMValue would take a C string for the Boolean true.
        if constexpr (std::is_convertible_v<const Value&, const char*>) {
            return CIMValue(String(plain));
        } else {
            return CIMValue(plain);
        }
    }
};

using NamedValues = std::vector<NamedValue>;

inline NamedValue keyProperty(const char* name, const String& text)
{
    NamedValue property(name, text);
    property.isKey = true;
    return property;
}

/// The OperationalStatus of an element that is well.
inline NamedValue operationalStatusOk()
{
    return {"OperationalStatus", arrayOf<Uint16>({2})};
}

} // namespace Pegasus

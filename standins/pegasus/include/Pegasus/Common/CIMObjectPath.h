#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

namespace Internal {
class PathParser;
}

class STANDIN_API CIMKeyBinding {
public:
    enum Type { BOOLEAN, STRING, NUMERIC, REFERENCE };

    CIMKeyBinding(CIMName name, String value, Type type)
        : m_name(std::move(name)),
          m_value(std::move(value)),
          m_type(type)
    {
    }

    const CIMName& getName() const { return m_name; }
    const String& getValue() const { return m_value; }
    Type getType() const { return m_type; }

private:
    CIMName m_name;
    String m_value;
    Type m_type;
};

/// `//HOST/NAMESPACE:CLASS.KEY="VALUE",...`. Keys are always sorted by name, also inside the text of a reference key.
/// Text that is no path, a reference key that is none and a bad host throw MalformedObjectNameException.
class STANDIN_API CIMObjectPath {
public:
    CIMObjectPath() = default;
    CIMObjectPath(const String& text);
    CIMObjectPath(const String& host, CIMNamespaceName nameSpace, CIMName className,
                  const Array<CIMKeyBinding>& keyBindings);

    const String& getHost() const { return m_host; }
    const CIMNamespaceName& getNameSpace() const { return m_nameSpace; }
    const CIMName& getClassName() const { return m_className; }
    const Array<CIMKeyBinding>& getKeyBindings() const { return m_keyBindings; }

    void setHost(const String& host);
    void setNameSpace(const CIMNamespaceName& nameSpace) { m_nameSpace = nameSpace; }
    void setClassName(const CIMName& className) { m_className = className; }
    void setKeyBindings(const Array<CIMKeyBinding>& keyBindings);

    String toString() const;

private:
    friend class Internal::PathParser;

    String m_host;
    CIMNamespaceName m_nameSpace;
    CIMName m_className;
    Array<CIMKeyBinding> m_keyBindings;
};

STANDIN_API Boolean operator==(const CIMObjectPath& left, const CIMObjectPath& right);

} // namespace Pegasus

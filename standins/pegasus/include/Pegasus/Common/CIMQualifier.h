#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/CIMValue.h>

namespace Pegasus {

class CIMQualifier;

namespace Internal {
class ObjectHandle;
}

/// Nothing here changes a qualifier once it is made, so a copy serves where the real library has a handle.
class STANDIN_API CIMConstQualifier {
public:
    const CIMName& getName() const { return m_name; }
    const CIMValue& getValue() const { return m_value; }
    CIMQualifier clone() const;

private:
    friend class CIMQualifier;
    CIMConstQualifier(CIMName name, CIMValue value) : m_name(std::move(name)), m_value(std::move(value)) {}

    CIMName m_name;
    CIMValue m_value;
};

class STANDIN_API CIMQualifier : private CIMConstQualifier {
public:
    CIMQualifier(const CIMName& name, const CIMValue& value) : CIMConstQualifier(name, value) {}

    using CIMConstQualifier::clone;
    using CIMConstQualifier::getName;
    using CIMConstQualifier::getValue;

private:
    friend class Internal::ObjectHandle;
};

inline CIMQualifier CIMConstQualifier::clone() const
{
    return {m_name, m_value};
}

} // namespace Pegasus

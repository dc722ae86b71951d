#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/CIMName.h>

namespace Pegasus {

/// A null list asks for every property, an empty one for none.
class STANDIN_API CIMPropertyList {
public:
    CIMPropertyList() = default;
    explicit CIMPropertyList(Array<CIMName> names) : m_names(std::move(names)), m_isNull(false) {}

    Boolean isNull() const { return m_isNull; }
    Uint32 size() const { return m_names.size(); }
    const CIMName& operator[](Uint32 index) const { return m_names[index]; }
    Array<CIMName> getPropertyNameArray() const { return m_names; }

private:
    Array<CIMName> m_names;
    Boolean m_isNull = true;
};

} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/CIMDateTime.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/CIMType.h>
#include <Pegasus/Common/String.h>

#include <variant>

namespace Pegasus {

/// As in the real library, there is no constructor from `const char*`: a string literal becomes Boolean true.
class STANDIN_API CIMValue {
public:
    /// A null value.
    CIMValue(CIMType type, Boolean isArray);
    CIMValue(Boolean value);
    CIMValue(Uint16 value);
    CIMValue(Uint32 value);
    CIMValue(Uint64 value);
    CIMValue(const String& value);
    CIMValue(const CIMDateTime& value);
    CIMValue(const CIMObjectPath& value);
    CIMValue(const Array<Uint16>& value);
    CIMValue(const Array<String>& value);

    /// Each throws TypeMismatchException for a value of another type, and leaves the target alone for a null one.
    void get(Boolean& target) const;
    void get(Uint16& target) const;
    void get(Uint32& target) const;
    void get(Uint64& target) const;
    void get(String& target) const;
    void get(CIMDateTime& target) const;
    void get(CIMObjectPath& target) const;
    void get(Array<Uint16>& target) const;
    void get(Array<String>& target) const;

    CIMType getType() const { return m_type; }
    Boolean isArray() const { return m_isArray; }
    Boolean isNull() const { return m_data.index() == 0; }
    String toString() const;

private:
    template <class T>
    void copyTo(T& target, CIMType type, Boolean isArray = false) const;

    std::variant<std::monostate, Boolean, Uint16, Uint32, Uint64, String, CIMDateTime, CIMObjectPath, Array<Uint16>,
                 Array<String>>
        m_data;
    CIMType m_type;
    Boolean m_isArray = false;
};

} // namespace Pegasus

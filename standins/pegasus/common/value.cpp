#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMValue.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <string>

namespace Pegasus {
namespace {

struct ToString {
    String operator()(std::monostate) const { return {}; }
    String operator()(Boolean value) const { return value ? "TRUE" : "FALSE"; }
    String operator()(std::unsigned_integral auto value) const { return std::to_string(value).c_str(); }
    String operator()(const String& value) const { return value; }
    String operator()(const CIMDateTime& value) const { return value.toString(); }
    String operator()(const CIMObjectPath& value) const { return value.toString(); }

    template <class T>
    String operator()(const Array<T>& values) const
    {
        String text;
        for (Uint32 i = 0; i < values.size(); ++i) {
            text.append(i > 0 ? " " : "");
            text.append((*this)(values[i]));
        }
        return text;
    }
};

} // namespace

CIMValue::CIMValue(CIMType type, Boolean isArray) : m_type(type), m_isArray(isArray) {}
CIMValue::CIMValue(Boolean value) : m_data(value), m_type(CIMTYPE_BOOLEAN) {}
CIMValue::CIMValue(Uint16 value) : m_data(value), m_type(CIMTYPE_UINT16) {}
CIMValue::CIMValue(Uint32 value) : m_data(value), m_type(CIMTYPE_UINT32) {}
CIMValue::CIMValue(Uint64 value) : m_data(value), m_type(CIMTYPE_UINT64) {}
CIMValue::CIMValue(const String& value) : m_data(value), m_type(CIMTYPE_STRING) {}
CIMValue::CIMValue(const CIMDateTime& value) : m_data(value), m_type(CIMTYPE_DATETIME) {}
CIMValue::CIMValue(const CIMObjectPath& value) : m_data(value), m_type(CIMTYPE_REFERENCE) {}
CIMValue::CIMValue(const Array<Uint16>& value) : m_data(value), m_type(CIMTYPE_UINT16), m_isArray(true) {}
CIMValue::CIMValue(const Array<String>& value) : m_data(value), m_type(CIMTYPE_STRING), m_isArray(true) {}

template <class T>
void CIMValue::copyTo(T& target, CIMType type, Boolean isArray) const
{
    if (type != m_type || isArray != m_isArray) {
        throw TypeMismatchException(Internal::Reason{"type mismatch"});
    }
    if (!isNull()) {
        target = std::get<T>(m_data);
    }
}

void CIMValue::get(Boolean& target) const
{
    copyTo(target, CIMTYPE_BOOLEAN);
}

void CIMValue::get(Uint16& target) const
{
    copyTo(target, CIMTYPE_UINT16);
}

void CIMValue::get(Uint32& target) const
{
    copyTo(target, CIMTYPE_UINT32);
}

void CIMValue::get(Uint64& target) const
{
    copyTo(target, CIMTYPE_UINT64);
}

void CIMValue::get(String& target) const
{
    copyTo(target, CIMTYPE_STRING);
}

void CIMValue::get(CIMDateTime& target) const
{
    copyTo(target, CIMTYPE_DATETIME);
}

void CIMValue::get(CIMObjectPath& target) const
{
    copyTo(target, CIMTYPE_REFERENCE);
}

void CIMValue::get(Array<Uint16>& target) const
{
    copyTo(target, CIMTYPE_UINT16, true);
}

void CIMValue::get(Array<String>& target) const
{
    copyTo(target, CIMTYPE_STRING, true);
}

String CIMValue::toString() const
{
    return std::visit(ToString{}, m_data);
}

} // namespace Pegasus

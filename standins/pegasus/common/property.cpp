#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

namespace Pegasus {
namespace {

[[noreturn]] void throwTypeMismatch(const CIMName& property)
{
    throw TypeMismatchException(Internal::Reason{"type mismatch in property " + property.getString()});
}

} // namespace

struct CIMConstProperty::Rep {
    CIMName name;
    CIMValue value;
    CIMName referenceClassName;
};

const CIMName& CIMConstProperty::getName() const
{
    return m_rep->name;
}

const CIMValue& CIMConstProperty::getValue() const
{
    return m_rep->value;
}

CIMType CIMConstProperty::getType() const
{
    return m_rep->value.getType();
}

Boolean CIMConstProperty::isArray() const
{
    return m_rep->value.isArray();
}

const CIMName& CIMConstProperty::getReferenceClassName() const
{
    return m_rep->referenceClassName;
}

CIMProperty CIMConstProperty::clone() const
{
    return {m_rep->name, m_rep->value, 0, m_rep->referenceClassName};
}

// What no getter could show is not kept.
CIMProperty::CIMProperty(const CIMName& name, const CIMValue& value, Uint32 /*arraySize*/,
                         const CIMName& referenceClassName, const CIMName& /*classOrigin*/, Boolean /*propagated*/)
    : CIMConstProperty(std::make_shared<Rep>(Rep{name, value, referenceClassName}))
{
    if (!referenceClassName.isNull() && value.getType() != CIMTYPE_REFERENCE) {
        throwTypeMismatch(name);
    }
}

void CIMProperty::setValue(const CIMValue& value)
{
    if (value.getType() != getType() || value.isArray() != isArray()) {
        throwTypeMismatch(getName());
    }
    m_rep->value = value;
}

} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/CIMValue.h>

#include <memory>

namespace Pegasus {

class CIMProperty;

namespace Internal {
class ObjectHandle;
}

/// A read-only handle to a property.
class STANDIN_API CIMConstProperty {
public:
    // Declared so that there is no move, which would leave a handle to nothing.
    CIMConstProperty(const CIMConstProperty&) = default;
    CIMConstProperty& operator=(const CIMConstProperty&) = default;

    const CIMName& getName() const;
    const CIMValue& getValue() const;
    CIMType getType() const;
    Boolean isArray() const;
    const CIMName& getReferenceClassName() const;
    CIMProperty clone() const;

private:
    friend class CIMProperty;
    struct Rep;
    explicit CIMConstProperty(std::shared_ptr<Rep> rep) : m_rep(std::move(rep)) {}

    std::shared_ptr<Rep> m_rep;
};

/// A handle: copies share one property.
class STANDIN_API CIMProperty : private CIMConstProperty {
public:
    /// Throws TypeMismatchException for a reference class on a value that is no reference.
    CIMProperty(const CIMName& name, const CIMValue& value, Uint32 arraySize = 0,
                const CIMName& referenceClassName = CIMName(), const CIMName& classOrigin = CIMName(),
                Boolean propagated = false);

    using CIMConstProperty::clone;
    using CIMConstProperty::getName;
    using CIMConstProperty::getReferenceClassName;
    using CIMConstProperty::getType;
    using CIMConstProperty::getValue;
    using CIMConstProperty::isArray;

    /// Throws TypeMismatchException for another type, an array for a scalar or a scalar for an array.
    void setValue(const CIMValue& value);

private:
    friend class Internal::ObjectHandle;
};

} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>

#include <memory>

namespace Pegasus {

class CIMConstProperty;
class CIMConstQualifier;
class CIMProperty;
class CIMQualifier;

namespace Internal {

/// What classes and instances share. Copies are handles to one object.
class STANDIN_API ObjectHandle {
public:
    const CIMName& getClassName() const;

    /// Shares the property. Throws AlreadyExistsException for a second one of a name.
    void addProperty(const CIMProperty& property);
    Uint32 findProperty(const CIMName& name) const;
    CIMProperty getProperty(Uint32 index);
    CIMConstProperty getProperty(Uint32 index) const;
    Uint32 getPropertyCount() const;

    void addQualifier(const CIMQualifier& qualifier);
    CIMQualifier getQualifier(Uint32 index);
    CIMConstQualifier getQualifier(Uint32 index) const;
    Uint32 getQualifierCount() const;

protected:
    struct Rep;

    ObjectHandle() = default;
    explicit ObjectHandle(const CIMName& className);

    /// Throws UninitializedObjectException for a default-made handle.
    Rep& rep() const;

private:
    std::shared_ptr<Rep> m_rep;
};

} // namespace Internal
} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Internal/ObjectHandle.h>

namespace Pegasus {

namespace Internal {
struct ClassHeading;
}

/// A handle: copies share one class, and an instance that is given its properties shares those.
class STANDIN_API CIMClass : public Internal::ObjectHandle {
public:
    explicit CIMClass(const Internal::ClassHeading& heading);

    const CIMName& getSuperClassName() const { return m_superClassName; }

private:
    CIMName m_superClassName;
};

} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Internal/ObjectHandle.h>

namespace Pegasus {

class CIMObject;
class CIMObjectPath;

/// A handle: copies share one instance. Any use of a default-made one throws UninitializedObjectException.
class STANDIN_API CIMInstance : public Internal::ObjectHandle {
public:
    CIMInstance() = default;
    explicit CIMInstance(const CIMName& className) : ObjectHandle(className) {}
    explicit CIMInstance(const CIMObject& object);

    const CIMObjectPath& getPath() const;
    /// Throws TypeMismatchException for a path of another class.
    void setPath(const CIMObjectPath& path);
    CIMInstance clone() const;
};

} // namespace Pegasus

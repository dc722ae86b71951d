#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMInstance.h>

namespace Pegasus {

/// A handle to the instance that it was made from.
class STANDIN_API CIMObject {
public:
    CIMObject(CIMInstance instance) : m_instance(std::move(instance)) {}

    const CIMName& getClassName() const { return m_instance.getClassName(); }
    const CIMObjectPath& getPath() const { return m_instance.getPath(); }

private:
    friend class CIMInstance;

    CIMInstance m_instance;
};

} // namespace Pegasus

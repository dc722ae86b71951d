#include "cim_server/cimom.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

#include <utility>

using namespace Pegasus;

namespace standin {

CIMClass Cimom::getClass(const CIMNamespaceName& nameSpace, const CIMName& className, bool localOnly,
                         bool includeQualifiers, const CIMPropertyList& propertyList)
{
    if (const auto hooks = currentHooks(); hooks->onGetClass) {
        hooks->onGetClass(className);
    }
    return m_repository->get(nameSpace, className).makeClass(localOnly, includeQualifiers, propertyList);
}

Array<CIMInstance> Cimom::enumerateInstances(const CIMNamespaceName& nameSpace, const CIMName& className,
                                             bool /*deepInheritance*/, bool localOnly, bool includeQualifiers,
                                             const CIMPropertyList& propertyList)
{
    if (nameSpace != "root/PG_InterOp" || className != "CIM_ObjectManager") {
        throw CIMException(CIM_ERR_NOT_SUPPORTED, "only CIM_ObjectManager in root/PG_InterOp can be enumerated");
    }
    if (m_starting) {
        ++m_requestsWhileStarting;
        return {};
    }
    // Shaped by its class, which is the same in every namespace. The instance is of the class asked for, so
    // deepInheritance, which decides over the properties that subclasses add, has nothing to take away.
    const CIMClass shape =
        m_repository->get(providerNamespace, className).makeClass(localOnly, includeQualifiers, propertyList);
    CIMInstance objectManager(className);
    for (Uint32 index = 0; index < shape.getQualifierCount(); ++index) {
        objectManager.addQualifier(shape.getQualifier(index).clone());
    }
    // The colon matters: it ends up inside the keys of paths.
    const std::pair<const char*, const char*> values[] = {
        {"Name", "PG:127-0-0-1"}, {"ElementName", "Pegasus"}, {"Description", "OpenPegasus 2.14.4"}};
    for (const auto& [name, value] : values) {
        if (shape.findProperty(name) != PEG_NOT_FOUND) {
            objectManager.addProperty({name, String(value)});
        }
    }

    Array<CIMInstance> answer(1, objectManager);
    if (const auto hooks = currentHooks(); hooks->onEnumerateInstances) {
        hooks->onEnumerateInstances(answer);
    }
    return answer;
}

void Cimom::setHooks(CimomHooks hooks)
{
    const std::lock_guard lock(m_hooksMutex);
    m_hooks = std::make_shared<CimomHooks>(std::move(hooks));
}

std::shared_ptr<const CimomHooks> Cimom::currentHooks()
{
    const std::lock_guard lock(m_hooksMutex);
    return m_hooks;
}

} // namespace standin

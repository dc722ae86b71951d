#include "cim_server/cimom.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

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

Array<CIMInstance> Cimom::enumerateInstances(const CIMNamespaceName& nameSpace, const CIMName& className)
{
    if (nameSpace != "root/PG_InterOp" || className != "CIM_ObjectManager") {
        throw CIMException(CIM_ERR_NOT_SUPPORTED, "only CIM_ObjectManager in root/PG_InterOp can be enumerated");
    }
    if (m_starting) {
        ++m_requestsWhileStarting;
        return {};
    }
    CIMInstance objectManager(className);
    // The colon matters: it ends up inside the keys of paths.
    objectManager.addProperty({"Name", String("PG:127-0-0-1")});
    objectManager.addProperty({"ElementName", String("Pegasus")});
    objectManager.addProperty({"Description", String("OpenPegasus 2.14.4")});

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

// The object manager and its namespaces.
#include "server/classes.h"

#include "fchba/classes.h"

namespace Pegasus {
namespace {

/// One without properties if the server tells of none.
CIMInstance askServerForItself(CIMOMHandle& cimom)
{
    const CIMName className("CIM_ObjectManager");
    const Array<CIMInstance> managers =
        cimom.enumerateInstances(OperationContext(), CIMNamespaceName("root/PG_InterOp"), className, false, false,
                                 false, false, CIMPropertyList());
    return managers.size() > 0 ? managers[0] : CIMInstance(className);
}

/// The object manager and its namespaces may be built after the start, but belong to the host as it was named then.
const LocalHost& hostOfStart(const CIMOMHandle& cimom)
{
    return getComputerSystemProvider(cimom).host();
}

} // namespace

Varnel_FC_ObjectManager::Varnel_FC_ObjectManager(const CIMOMHandle& cimom) : ProcessWideClass(cimom, className, "Name")
{
    const LocalHost& atStart = hostOfStart(m_cimomHandle);
    build("Varnel_FC_ObjectManager::buildVarnelFCObjectManagerInstances", atStart, [this](const LocalHost& host) {
        const CIMInstance server = askServerForItself(m_cimomHandle);
        m_objectManagerName = getStringProperty(server, "Name");
        addHosted(host, {
                            keyProperty("Name", m_objectManagerName),
                            {"ElementName", getStringProperty(server, "ElementName")},
                            {"Description", getStringProperty(server, "Description")},
                            operationalStatusOk(),
                            {"StatusDescriptions", arrayOf<String>({"OK"})},
                            {"Started", true},
                        });
    });
}

const Varnel_FC_ObjectManager& getObjectManagerProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_ObjectManager object(cimom);
    return object;
}

Varnel_FC_Namespace::Varnel_FC_Namespace(const CIMOMHandle& cimom) : ProcessWideClass(cimom, className, "Name")
{
    const LocalHost& atStart = hostOfStart(m_cimomHandle);
    build("Varnel_FC_Namespace::buildVarnelFCNamespaceInstances", atStart, [this](const LocalHost& host) {
        for (const char* name : {"root", g_namespaceName, "root/cimv2", "root/PG_InterOp", "root/PG_Internal"}) {
            addHosted(host, {
                                keyProperty("ObjectManagerCreationClassName", g_classNames.ObjectManager),
                                keyProperty("ObjectManagerName",
                                            getObjectManagerProvider(m_cimomHandle).getObjectManagerName()),
                                keyProperty("Name", name),
                                {"ClassType", Uint16{2}}, // CIM
                                {"ClassInfo", Uint16{1}}, // other
                                {"DescriptionOfClassInfo", "CIM Prelim 2.9.1"},
                            });
        }
    });
}

const Varnel_FC_Namespace& getNamespaceProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_Namespace object(cimom);
    return object;
}

} // namespace Pegasus

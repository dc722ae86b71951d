#include "provider/served_classes.h"

#include "fchba/classes.h"
#include "fchba_assoc/associations.h"
#include "hdr/associations.h"
#include "hdr/classes.h"
#include "server/associations.h"
#include "server/classes.h"

namespace Pegasus {
namespace {

using ClassObjectPointer = std::shared_ptr<const ClassObject>;

template <const InstanceSource& source>
ClassSource instances()
{
    return {source.className,
            [](const CIMOMHandle& cimom, const OperationContext&, const InstanceShape*) -> ClassObjectPointer {
                return source.obtain(cimom);
            },
            source.isProcessWide};
}

template <class Class>
ClassSource association()
{
    return {Class::rule().className,
            [](const CIMOMHandle& cimom, const OperationContext& context,
               const InstanceShape* shape) -> ClassObjectPointer {
                return shape != nullptr ? std::make_shared<Class>(cimom, *shape)
                                        : std::make_shared<Class>(cimom, context);
            },
            false, false, &Class::rule()};
}

ClassSource builtAtFirstQuery(ClassSource source)
{
    source.isBuiltAtFirstQuery = true;
    return source;
}

NameList systemOr(const char* other)
{
    return {"CIM_System", "CIM_ComputerSystem", other};
}

NameList softwareOr(const char* other)
{
    return {"CIM_SoftwareIdentity", other};
}

constexpr const char* prefixed = "Varnel_FC_HBAProvider: In enumerateInstanceNames call for ";
constexpr const char* oneBlank = "In enumerateInstanceNames call for ";
constexpr const char* twoBlanks = "In enumerateInstanceNames  call for ";

} // namespace

std::span<const ServedClass> servedClasses()
{
    using enum Availability;

    // In this order the process-wide objects are built, and the others deleted at stop.
    static const ServedClass table[] = {
        {instances<owned<Varnel_FC_Product>>(), prefixed},
        {instances<owned<Varnel_FC_PhysicalPackage>>(), prefixed},
        {instances<processWide<getComputerSystemProvider>>(), oneBlank},
        {instances<owned<Varnel_FC_PortController>>(), oneBlank},
        {instances<owned<Varnel_FC_FCPort>>(), oneBlank},
        {instances<owned<Varnel_FC_FCPortStatistics>>(), oneBlank},
        {instances<owned<Varnel_FC_LogicalPortGroup>>(), oneBlank},
        {instances<owned<Varnel_FC_SoftwareIdentity>>(), oneBlank},
        {instances<owned<Varnel_FC_SCSIProtocolController>>(), oneBlank},

        {association<Assoc_ComputerSystem_PortController>(), oneBlank, always, systemOr("CIM_PortController")},
        {association<Assoc_ComputerSystem_SCSIProtocolController>(), oneBlank, always,
         systemOr("CIM_SCSIProtocolController")},
        {association<Assoc_ComputerSystem_FCPort>(), oneBlank, always, systemOr("CIM_FCPort")},
        {association<Assoc_ComputerSystem_LogicalPortGroup>(), twoBlanks},
        {association<Assoc_ComputerSystem_SoftwareIdentity>(), twoBlanks},
        {association<Assoc_SoftwareIdentity_PortController>(), twoBlanks, always, softwareOr("CIM_PortController")},
        {association<Assoc_PhysicalPackage_PortController>(), twoBlanks},
        {association<Assoc_PortController_FCPort>(), twoBlanks},
        {association<Assoc_LogicalPortGroup_FCPort>(), twoBlanks},
        {association<Assoc_FCPort_FCPortStatistics>(), twoBlanks},
        {association<Assoc_Product_PhysicalPackage>(), twoBlanks},
        {association<Assoc_SCSIProtocolController_FCPort>(), twoBlanks},
        {association<Assoc_FCPort_SCSIProtocolEndpointHBA>(), twoBlanks, withHdr},

        {builtAtFirstQuery(instances<processWide<getObjectManagerProvider>>()), twoBlanks},
        {builtAtFirstQuery(instances<processWide<getNamespaceProvider>>()), twoBlanks},
        {instances<processWide<getCIMXMLCommMechProvider>>(), twoBlanks},
        {instances<processWide<getRegisteredProfileProvider>>(), twoBlanks},
        {instances<processWide<getRegisteredSubProfileProvider>>(), twoBlanks},

        {association<Assoc_ComputerSystem_ObjectManager>(), twoBlanks},
        {association<Assoc_ObjectManager_Namespace>(), twoBlanks},
        {association<Assoc_ObjectManager_CommMech>(), twoBlanks},
        {association<Assoc_ComputerSystem_CommMech>(), twoBlanks, always, systemOr("CIM_CIMXMLCommunicationMechanism")},
        {association<Assoc_RegisteredProfile_ComputerSystem>(), twoBlanks},
        {association<Assoc_RegisteredProfile_ObjectManager>(), twoBlanks},
        {association<Assoc_RegisteredProfile_RegisteredSubProfile>(), twoBlanks},
        {association<Assoc_SoftwareIdentity_RegisteredProfile>(), twoBlanks, always,
         softwareOr("CIM_RegisteredProfile")},
        {.source = association<Assoc_SoftwareIdentity_RegisteredSubProfile>(),
         .namesTrace = twoBlanks,
         .resultClasses = softwareOr("CIM_RegisteredSubProfile"),
         .enumerateInstancesTrace = {"", "About to call constructor...\n", "About to call enumInstances...\n"},
         .associatorsTrace = {"", "About to create (swid_regsubprofile)... \n",
                              "About to call handler (swid_regsubprofile)... \n"}},

        {instances<owned<Varnel_FC_ProtocolEndpoint>>(), oneBlank, withHdr},
        {association<Assoc_FCPort_ProtocolEndpoint>(), twoBlanks, withHdr},
        {instances<owned<Varnel_FC_LogicalNetwork>>(), oneBlank, withHdr},
        {instances<owned<Varnel_FC_StorageExtent>>(), oneBlank, withHdr},
        {instances<owned<Varnel_FC_SCSIProtocolEndpointHBA>>(), oneBlank, withHdr},
        {instances<owned<Varnel_FC_SCSIProtocolEndpointTarget>>(), oneBlank, withHdr},
        {association<Assoc_HBA_Target_LUN>(), oneBlank, withHdr},
        {.source = association<Assoc_ComputerSystem_SCSIProtocolEndpointHBA>(),
         .namesTrace = oneBlank,
         .availability = withHdr,
         .resultClasses = systemOr("CIM_SCSIProtocolEndpoint"),
         .associatorsTrace = {"About to delete SCSIProtocolEndpointHBA... \n",
                              "About to call constructor (SCSIProtocolEndpointHBA)... \n",
                              "About to call handler (SCSIProtocolEndpointHBA)... \n"}},
        {association<Assoc_ComputerSystem_SCSIProtocolEndpointTarget>(), oneBlank, withHdr,
         systemOr("CIM_SCSIProtocolEndpoint")},
        {association<Assoc_ComputerSystem_StorageExtent>(), oneBlank, withHdr},

        {instances<processWide<getIndicationFilterProvider>>(), twoBlanks, withoutHdr},
    };
    return table;
}

} // namespace Pegasus

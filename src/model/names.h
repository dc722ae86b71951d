// The names of the served classes, of their roles and of their namespace. Requests match them without regard to case.
#pragma once

namespace Pegasus {

inline constexpr const char* g_namespaceName = "root/varnel";

inline constexpr struct ClassNames {
    const char* Product = "Varnel_FC_Product";
    const char* PhysicalPackage = "Varnel_FC_PhysicalPackage";
    const char* ComputerSystem = "Varnel_FC_ComputerSystem";
    const char* PortController = "Varnel_FC_PortController";
    const char* FCPort = "Varnel_FC_FCPort";
    const char* FCPortStatistics = "Varnel_FC_FCPortStatistics";
    const char* LogicalPortGroup = "Varnel_FC_LogicalPortGroup";
    const char* SoftwareIdentity = "Varnel_FC_SoftwareIdentity";
    const char* SCSIProtocolController = "Varnel_FC_SCSIProtocolController";
    const char* ComputerSystem_PortController = "Assoc_ComputerSystem_PortController";
    const char* ComputerSystem_SCSIProtocolController = "Assoc_ComputerSystem_SCSIProtocolController";
    const char* ComputerSystem_FCPort = "Assoc_ComputerSystem_FCPort";
    const char* ComputerSystem_LogicalPortGroup = "Assoc_ComputerSystem_LogicalPortGroup";
    const char* ComputerSystem_SoftwareIdentity = "Assoc_ComputerSystem_SoftwareIdentity";
    const char* SoftwareIdentity_PortController = "Assoc_SoftwareIdentity_PortController";
    const char* PhysicalPackage_PortController = "Assoc_PhysicalPackage_PortController";
    const char* PortController_FCPort = "Assoc_PortController_FCPort";
    const char* LogicalPortGroup_FCPort = "Assoc_LogicalPortGroup_FCPort";
    const char* FCPort_FCPortStatistics = "Assoc_FCPort_FCPortStatistics";
    const char* Product_PhysicalPackage = "Assoc_Product_PhysicalPackage";
    const char* SCSIProtocolController_FCPort = "Assoc_SCSIProtocolController_FCPort";
    const char* FCPort_SCSIProtocolEndpointHBA = "Assoc_FCPort_SCSIProtocolEndpointHBA";
    const char* ObjectManager = "Varnel_FC_ObjectManager";
    const char* Namespace = "Varnel_FC_Namespace";
    const char* CIMXMLCommMech = "Varnel_FC_CIMXMLCommMech";
    const char* RegisteredProfile = "Varnel_FC_RegisteredProfile";
    const char* RegisteredSubProfile = "Varnel_FC_RegisteredSubProfile";
    const char* ComputerSystem_ObjectManager = "Assoc_ComputerSystem_ObjectManager";
    const char* ObjectManager_Namespace = "Assoc_ObjectManager_Namespace";
    const char* ObjectManager_CommMech = "Assoc_ObjectManager_CommMech";
    const char* ComputerSystem_CommMech = "Assoc_ComputerSystem_CommMech";
    const char* RegisteredProfile_ComputerSystem = "Assoc_RegisteredProfile_ComputerSystem";
    const char* RegisteredProfile_ObjectManager = "Assoc_RegisteredProfile_ObjectManager";
    const char* RegisteredProfile_RegisteredSubProfile = "Assoc_RegisteredProfile_RegisteredSubProfile";
    const char* SoftwareIdentity_RegisteredProfile = "Assoc_SoftwareIdentity_RegisteredProfile";
    const char* SoftwareIdentity_RegisteredSubProfile = "Assoc_SoftwareIdentity_RegisteredSubProfile";
    const char* ProtocolEndpoint = "Varnel_FC_ProtocolEndpoint";
    const char* FCPort_ProtocolEndpoint = "Assoc_FCPort_ProtocolEndpoint";
    const char* LogicalNetwork = "Varnel_FC_LogicalNetwork";
    const char* StorageExtent = "Varnel_FC_StorageExtent";
    const char* SCSIProtocolEndpointHBA = "Varnel_FC_SCSIProtocolEndpointHBA";
    const char* SCSIProtocolEndpointTarget = "Varnel_FC_SCSIProtocolEndpointTarget";
    const char* HBA_Target_LUN = "Assoc_HBA_Target_LUN";
    const char* ComputerSystem_SCSIProtocolEndpointHBA = "Assoc_ComputerSystem_SCSIProtocolEndpointHBA";
    const char* ComputerSystem_SCSIProtocolEndpointTarget = "Assoc_ComputerSystem_SCSIProtocolEndpointTarget";
    const char* ComputerSystem_StorageExtent = "Assoc_ComputerSystem_StorageExtent";
    const char* IndicationFilter = "Varnel_FC_IndicationFilter";
} g_classNames;

inline constexpr struct RoleNames {
    const char* GroupComponent = "GroupComponent";
    const char* PartComponent = "PartComponent";
    const char* Antecedent = "Antecedent";
    const char* Dependent = "Dependent";
    const char* Collection = "Collection";
    const char* Member = "Member";
    const char* System = "System";
    const char* InstalledSoftware = "InstalledSoftware";
    const char* ManagedElement = "ManagedElement";
    const char* Stats = "Stats";
    const char* ConformantStandard = "ConformantStandard";
    const char* Initiator = "Initiator";
    const char* Target = "Target";
    const char* LogicalUnit = "LogicalUnit";
} g_roleNames;

} // namespace Pegasus

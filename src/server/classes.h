// The instance classes of the Server profile, and the indication filter.
#pragma once

#include "model/instance_class.h"

namespace Pegasus {

/// The CIM server, as it describes itself.
class Varnel_FC_ObjectManager final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.ObjectManager;
    explicit Varnel_FC_ObjectManager(const CIMOMHandle& cimom);

    const String& getObjectManagerName() const { return m_objectManagerName; }

private:
    String m_objectManagerName;
};

/// Five well-known namespaces.
class Varnel_FC_Namespace final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.Namespace;
    explicit Varnel_FC_Namespace(const CIMOMHandle& cimom);
};

/// How clients reach the server.
class Varnel_FC_CIMXMLCommMech final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.CIMXMLCommMech;
    explicit Varnel_FC_CIMXMLCommMech(const CIMOMHandle& cimom);
};

/// The three SMI-S profiles, also while host-discovered resources are switched off.
class Varnel_FC_RegisteredProfile final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.RegisteredProfile;
    explicit Varnel_FC_RegisteredProfile(const CIMOMHandle& cimom);
};

/// What tells a registration's InstanceID from the others: the part ahead of the host text, "Varnel_", a word of its
/// kind and "_". An identifier without two "_" is taken whole.
String registrationKind(const String& instanceId);

/// The FC Initiator Ports subprofile.
class Varnel_FC_RegisteredSubProfile final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.RegisteredSubProfile;
    explicit Varnel_FC_RegisteredSubProfile(const CIMOMHandle& cimom);
};

/// The filter that selects the provider's alerts.
class Varnel_FC_IndicationFilter final : public ProcessWideClass {
public:
    static constexpr const char* className = g_classNames.IndicationFilter;
    explicit Varnel_FC_IndicationFilter(const CIMOMHandle& cimom);
};

// The first call of each builds the object; later ones ignore their handle.
const Varnel_FC_ObjectManager& getObjectManagerProvider(const CIMOMHandle& cimom);
const Varnel_FC_Namespace& getNamespaceProvider(const CIMOMHandle& cimom);
const Varnel_FC_CIMXMLCommMech& getCIMXMLCommMechProvider(const CIMOMHandle& cimom);
const Varnel_FC_RegisteredProfile& getRegisteredProfileProvider(const CIMOMHandle& cimom);
const Varnel_FC_RegisteredSubProfile& getRegisteredSubProfileProvider(const CIMOMHandle& cimom);
const Varnel_FC_IndicationFilter& getIndicationFilterProvider(const CIMOMHandle& cimom);

} // namespace Pegasus

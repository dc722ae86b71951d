// The SMI-S profiles and subprofile that the provider implements.
#include "server/classes.h"

namespace Pegasus {
namespace {

/// The associations know a registration by a word of its prefix, in exactly that spelling.
NamedValues registration(const LocalHost& host, const char* idPrefix, const char* caption, const char* name)
{
    return {
        keyProperty("InstanceID", String(idPrefix) + host.text()),
        {"Caption", caption},
        {"Description", caption},
        {"ElementName", caption},
        {"RegisteredOrganization", Uint16{11}}, // SNIA
        {"OtherRegisteredOrganization", ""},
        {"RegisteredName", name},
        {"RegisteredVersion", "1.1.0"},
        {"AdvertiseTypes", arrayOf<Uint16>({3})}, // SLP
        {"AdvertiseTypeDescriptions", arrayOf({String()})},
    };
}

} // namespace

Varnel_FC_RegisteredProfile::Varnel_FC_RegisteredProfile(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "InstanceID")
{
    build("Varnel_FC_RegisteredProfile::buildVarnelFCRegisteredProfileInstances", [this](const LocalHost& host) {
        add(host, registration(host, "Varnel_FCHBAProfile_", "SMI-S FC HBA Profile", "FC HBA"));
        add(host, registration(host, "Varnel_ServerProfile_", "SMI-S Server Profile", "Server"));
        add(host, registration(host, "Varnel_HostDiscoveredResourcesProfile_", "SMI-S HDR Profile", "HDR"));
    });
}

const Varnel_FC_RegisteredProfile& getRegisteredProfileProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_RegisteredProfile object(cimom);
    return object;
}

Varnel_FC_RegisteredSubProfile::Varnel_FC_RegisteredSubProfile(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "InstanceID")
{
    build("Varnel_FC_RegisteredSubProfile::buildVarnelFCRegisteredSubProfileInstances", [this](const LocalHost& host) {
        add(host, registration(host, "Varnel_FCInitiatorPortsSubProfile_", "SMI-S FC Initiator Ports SubProfile",
                               "FC Initiator Ports"));
    });
}

const Varnel_FC_RegisteredSubProfile& getRegisteredSubProfileProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_RegisteredSubProfile object(cimom);
    return object;
}

} // namespace Pegasus

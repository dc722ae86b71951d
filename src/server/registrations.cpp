// The SMI-S profiles and subprofile that the provider implements.
#include "server/classes.h"

namespace Pegasus {
namespace {

/// The associations know a registration by a word of its kind, in exactly that spelling.
NamedValues registration(const LocalHost& host, const char* kind, const char* caption, const char* name)
{
    return {
        keyProperty("InstanceID", String("Varnel_") + kind + "_" + host.text()),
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

String registrationKind(const String& instanceId)
{
    const Char16 separator('_');
    const Uint32 first = instanceId.find(separator);
    const Uint32 second = first != PEG_NOT_FOUND ? instanceId.find(first + 1, separator) : PEG_NOT_FOUND;
    return second != PEG_NOT_FOUND ? instanceId.subString(0, second + 1) : instanceId;
}

Varnel_FC_RegisteredProfile::Varnel_FC_RegisteredProfile(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "InstanceID")
{
    build("Varnel_FC_RegisteredProfile::buildVarnelFCRegisteredProfileInstances", [this](const LocalHost& host) {
        add(host, registration(host, "FCHBAProfile", "SMI-S FC HBA Profile", "FC HBA"));
        add(host, registration(host, "ServerProfile", "SMI-S Server Profile", "Server"));
        add(host, registration(host, "HostDiscoveredResourcesProfile", "SMI-S HDR Profile", "HDR"));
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
        add(host, registration(host, "FCInitiatorPortsSubProfile", "SMI-S FC Initiator Ports SubProfile",
                               "FC Initiator Ports"));
    });
}

const Varnel_FC_RegisteredSubProfile& getRegisteredSubProfileProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_RegisteredSubProfile object(cimom);
    return object;
}

} // namespace Pegasus

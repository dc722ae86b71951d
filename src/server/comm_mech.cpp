#include "server/classes.h"

namespace Pegasus {

Varnel_FC_CIMXMLCommMech::Varnel_FC_CIMXMLCommMech(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "Name")
{
    build("Varnel_FC_CIMXMLCommMech::buildVarnelFCCIMXMLCommMechInstances", [this](const LocalHost& host) {
        const String name = "CIMXML Communications Mechanism";
        addHosted(host, {
                            keyProperty("Name", name),
                            {"ElementName", name},
                            operationalStatusOk(),
                            {"StatusDescriptions", arrayOf<String>({"OK"})},
                            {"CommunicationMechanism", Uint16{2}}, // CIM-XML
                            {"OtherCommunicationMechanismDescription", ""},
                            {"FunctionalProfilesSupported", arrayOf<Uint16>({2, 6, 9})},
                            {"FunctionalProfileDescriptions",
                             arrayOf<String>({"Basic Read", "Association Traversal", "Indications"})},
                            {"MultipleOperationsSupported", true},
                            {"AuthenticationMechanismsSupported", arrayOf<Uint16>({3})},
                            {"AuthenticationMechanismDescriptions", arrayOf<String>({"Basic"})},
                            {"Version", "1.0"},
                            {"CIMValidated", false},
                        });
    });
}

const Varnel_FC_CIMXMLCommMech& getCIMXMLCommMechProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_CIMXMLCommMech object(cimom);
    return object;
}

} // namespace Pegasus

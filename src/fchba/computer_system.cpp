/*
 * Describes the host under its address text, which serves as both the Name key and ElementName,
 * and hands one shared provider object to callers of getComputerSystemProvider. NameFormat follows
 * the kind of address: DNSName for a computer name, IP for any other kind.
 */
#include "fchba/classes.h"

namespace Pegasus {

Varnel_FC_ComputerSystem::Varnel_FC_ComputerSystem(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "Name")
{
    build("Varnel_FC_ComputerSystem::buildVarnelFCComputerSystemInstances", m_host, [this](const LocalHost& host) {
        add(host, {
                      keyProperty("CreationClassName", className),
                      keyProperty("Name", host.text()),
                      {"NameFormat", String(host.kind() == HostAddressKind::computerName ? "DNSName" : "IP")},
                      {"Dedicated", arrayOf<Uint16>({0})}, // not dedicated
                      {"Description", "Computer system hosting the Varnel HBA provider"},
                      {"ElementName", host.text()},
                      operationalStatusOk(),
                      {"StatusDescriptions", arrayOf<String>({"OK"})},
                  });
    });
}

const Varnel_FC_ComputerSystem& getComputerSystemProvider(const CIMOMHandle& cimom)
{
    // Constructed on the first call, so only that call's cimom reaches the constructor; later
    // arguments are ignored.
    static const Varnel_FC_ComputerSystem object(cimom);
    return object;
}

} // namespace Pegasus

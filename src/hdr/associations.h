// The associations of the Host Discovered Resources profile.
#pragma once

#include "model/association_class.h"

namespace Pegasus {

struct Assoc_FCPort_ProtocolEndpoint final : AssociationClass<Assoc_FCPort_ProtocolEndpoint> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

struct Assoc_FCPort_SCSIProtocolEndpointHBA final : AssociationClass<Assoc_FCPort_SCSIProtocolEndpointHBA> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

/// The host with its SCSI protocol endpoints of one class.
template <class Self>
class HostedScsiEndpoint : public AssociationClass<Self> {
public:
    using AssociationClass<Self>::AssociationClass;

private:
    // For associatorNames the line "inside associatorNames..." is left out and only the arguments
    // are logged. The other operations get both from the base method.
    void traceOpening(const Traversal& request) const override
    {
        if (request.operation == Traversal::Operation::associatorNames) {
            // The base class depends on Self, so the name is found only through this->.
            this->traceArguments(request);
        } else {
            // The qualified name turns virtual dispatch off. A plain call would come back to this
            // override and recurse without end.
            AssociationClassProvider::traceOpening(request);
        }
    }
};

struct Assoc_ComputerSystem_SCSIProtocolEndpointHBA final
    : HostedScsiEndpoint<Assoc_ComputerSystem_SCSIProtocolEndpointHBA> {
    using HostedScsiEndpoint::HostedScsiEndpoint;
    ~Assoc_ComputerSystem_SCSIProtocolEndpointHBA() override;
    static const AssociationRule& rule();
};

struct Assoc_ComputerSystem_SCSIProtocolEndpointTarget final
    : HostedScsiEndpoint<Assoc_ComputerSystem_SCSIProtocolEndpointTarget> {
    using HostedScsiEndpoint::HostedScsiEndpoint;
    static const AssociationRule& rule();
};

struct Assoc_ComputerSystem_StorageExtent final : AssociationClass<Assoc_ComputerSystem_StorageExtent> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

/// The paths from an initiator through a target to a logical unit.
struct Assoc_HBA_Target_LUN final : AssociationClass<Assoc_HBA_Target_LUN> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    // Adds the requested role and result role to the log of associatorNames, after the lines that
    // the base writes.
    void traceOpening(const Traversal& request) const override;
    // Takes the last binding for associators and the first for the other operations, which matters
    // when a request's path repeats a key.
    WhichBinding bindingOf(Operation operation, std::size_t source) const override;
    // Lets each request through. The base test compares a request with the one role opposite the
    // source, whereas here a source has two others.
    bool accepts(const Traversal& request, std::size_t source) const override;
    // Gathers endpoints from both roles other than the source, with a join rule chosen for each
    // pair of roles.
    Matches match(const Traversal& request, std::size_t source) const override;
};

} // namespace Pegasus

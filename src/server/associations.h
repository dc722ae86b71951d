// The associations of the Server profile.
#pragma once

#include "model/association_class.h"

namespace Pegasus {

struct Assoc_ComputerSystem_ObjectManager final : AssociationClass<Assoc_ComputerSystem_ObjectManager> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

struct Assoc_ComputerSystem_CommMech final : AssociationClass<Assoc_ComputerSystem_CommMech> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    void traceReference(const CIMObjectPath& path) const override;
};

struct Assoc_ObjectManager_Namespace final : AssociationClass<Assoc_ObjectManager_Namespace> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

struct Assoc_ObjectManager_CommMech final : AssociationClass<Assoc_ObjectManager_CommMech> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();
};

/// The host conforms to the FC HBA profile.
struct Assoc_RegisteredProfile_ComputerSystem final : AssociationClass<Assoc_RegisteredProfile_ComputerSystem> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    Tuples referringTo(const Traversal& request, std::size_t source) const override;
};

/// The server conforms to the Server profile.
struct Assoc_RegisteredProfile_ObjectManager final : AssociationClass<Assoc_RegisteredProfile_ObjectManager> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    void traceOpening(const Traversal& request) const override;
    Matches match(const Traversal& request, std::size_t source) const override;
    Tuples referringTo(const Traversal& request, std::size_t source) const override;
};

struct Assoc_RegisteredProfile_RegisteredSubProfile final
    : AssociationClass<Assoc_RegisteredProfile_RegisteredSubProfile> {
    using AssociationClass::AssociationClass;
    static const AssociationRule& rule();

private:
    void traceOpening(const Traversal& request) const override;
    WhichBinding bindingOf(Operation operation, std::size_t source) const override;
    Matches match(const Traversal& request, std::size_t source) const override;
};

/// Every software identity with every registration of one class.
template <class Self>
class SoftwareRegistration : public AssociationClass<Self> {
public:
    using AssociationClass<Self>::AssociationClass;

private:
    WhichBinding bindingOf(Traversal::Operation operation, std::size_t) const override
    {
        return operation == Traversal::Operation::references ? WhichBinding::first : WhichBinding::last;
    }

    AssociationClassProvider::Matches match(const Traversal& request, std::size_t source) const override
    {
        auto matches = AssociationClassProvider::match(request, source);
        for (std::size_t count = 0; source == role1 && count < matches.size(); ++count) {
            this->trace(request.operation == Traversal::Operation::associators
                            ? "::matchRole2Instances: appending an instance...\n"
                            : "::matchRole2References: appending an objectpath...\n");
        }
        return matches;
    }
};

struct Assoc_SoftwareIdentity_RegisteredProfile final : SoftwareRegistration<Assoc_SoftwareIdentity_RegisteredProfile> {
    using SoftwareRegistration::SoftwareRegistration;
    static const AssociationRule& rule();

private:
    Tuples referringTo(const Traversal& request, std::size_t source) const override;
};

struct Assoc_SoftwareIdentity_RegisteredSubProfile final
    : SoftwareRegistration<Assoc_SoftwareIdentity_RegisteredSubProfile> {
    using SoftwareRegistration::SoftwareRegistration;
    ~Assoc_SoftwareIdentity_RegisteredSubProfile() override;
    static const AssociationRule& rule();

private:
    void traceOpening(const Traversal& request) const override;
};

} // namespace Pegasus

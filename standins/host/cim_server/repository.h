#pragma once

#include "cim_server/mof_reader.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMClass.h>
#include <Pegasus/Common/CIMPropertyList.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace standin {

/// The namespace that the repository's classes are in.
inline constexpr const char* providerNamespace = "root/varnel";

/// The values of PG_ProviderCapabilities.ProviderType.
enum class ProviderType { instance = 2, association = 3, indication = 4 };

/// A class with all that it inherits.
struct ClassDefinition {
    Pegasus::CIMName name;
    const ClassDefinition* superClass = nullptr;
    std::vector<Pegasus::CIMQualifier> qualifiers;
    /// Inherited ones first. An override stands in the place of what it overrides.
    std::vector<MofProperty> properties;
    /// The names of the properties that the class itself declares or overrides.
    std::vector<Pegasus::CIMName> localProperties;

    /// Whether this is that class or derives from it.
    bool isA(const Pegasus::CIMName& className) const;

    /// A fresh copy that shares no property with any other.
    Pegasus::CIMClass makeClass(bool localOnly, bool includeQualifiers,
                                const Pegasus::CIMPropertyList& propertyList) const;
};

/// The classes, and which of them the provider serves. It never changes, so threads and servers can share one.
class Repository {
public:
    /// Reads the DMTF classes, the provider's classes and its registration from a folder such as mofFolder().
    static std::shared_ptr<const Repository> load(const std::filesystem::path& folder);

    /// A class comes after its superclass and the classes it refers to. Throws MofError for what does not fit together.
    explicit Repository(const std::vector<MofFile>& files);
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    /// Null for an unknown class.
    const ClassDefinition* find(const Pegasus::CIMName& className) const;

    /// Throws CIM_ERR_INVALID_NAMESPACE or CIM_ERR_INVALID_CLASS.
    const ClassDefinition& get(const Pegasus::CIMNamespaceName& nameSpace, const Pegasus::CIMName& className) const;

    /// In the order of their registration.
    std::vector<const ClassDefinition*> served(ProviderType type) const;

    const Pegasus::String& providerName() const { return m_providerName; }

private:
    void addClass(const MofClass& declared);
    void addProperty(ClassDefinition& definition, const MofProperty& property) const;
    void addRegistration(const MofInstance& instance);
    const ClassDefinition& require(const Pegasus::CIMName& className, const std::string& place) const;

    Pegasus::CIMNamespaceName m_nameSpace = providerNamespace;
    /// By name in lower case.
    std::map<Pegasus::String, ClassDefinition> m_classes;
    std::multimap<ProviderType, const ClassDefinition*> m_served;
    Pegasus::String m_providerName;
};

} // namespace standin

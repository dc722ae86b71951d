/*
 * Builds class definitions and the provider's registration from parsed MOF, and answers lookups in
 * them. Each class is stored flattened: it starts with copies of its superclass's qualifiers and
 * properties, into which its own are merged, so makeClass() need not walk up the chain. A
 * superclass must therefore be added before its subclasses. Superclass links and m_served point
 * into m_classes, so its entries must not move once added. Errors in the files become MofError,
 * and errors in a request become CIMException.
 */
#include "cim_server/repository.h"

#include "cim_server/text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <algorithm>
#include <span>

using namespace Pegasus;

namespace standin {
namespace {

// Gives the key for m_classes, so that classes are found whatever the case of their names.
String lowerCase(const CIMName& name)
{
    String text = name.getString();
    text.toLower();
    return text;
}

bool contains(std::span<const CIMName> names, const CIMName& name)
{
    return std::ranges::find(names, name) != names.end();
}

const std::vector<std::string>& itemsOf(const MofInstance& instance, const std::string& property)
{
    const auto found = instance.values.find(property);
    // NULL is stored as an empty list and counts as missing, so callers may use front() on the
    // result.
    if (found == instance.values.end() || found->second.empty()) {
        throw MofError(instance.place, toStd(instance.className) + " has no " + property);
    }
    return found->second;
}

CIMName nameIn(const MofInstance& instance, const std::string& property)
{
    try {
        return toPegasus(itemsOf(instance, property).front());
    } catch (const Exception&) {
        throw MofError(instance.place, property + " is not a name");
    }
}

ProviderType toProviderType(const std::string& number, const std::string& place)
{
    for (const auto type : {ProviderType::instance, ProviderType::association, ProviderType::indication}) {
        // Compares text, so the number must be written exactly as to_string() gives it; one with a
        // leading zero is refused.
        if (number == std::to_string(static_cast<int>(type))) {
            return type;
        }
    }
    throw MofError(place, "unknown ProviderType");
}

} // namespace

bool ClassDefinition::isA(const CIMName& className) const
{
    // A class counts as its own kind, and the climb ends at a class without a superclass.
    return name == className || (superClass && superClass->isA(className));
}

CIMClass ClassDefinition::makeClass(bool localOnly, bool includeQualifiers, const CIMPropertyList& propertyList) const
{
    CIMClass result(Internal::ClassHeading{name, superClass ? superClass->name : CIMName()});
    if (includeQualifiers) {
        for (const CIMQualifier& qualifier : qualifiers) {
            // A CIMQualifier is a handle to shared data. Without the clone, a caller that changes
            // its class would change the repository.
            result.addQualifier(qualifier.clone());
        }
    }
    const Array<CIMName> listed = propertyList.getPropertyNameArray();
    for (const MofProperty& property : properties) {
        // A null list means no filter, while an empty one lets nothing through. Both filters must
        // agree: if B adds y to the x it inherits from A, localOnly gives y alone, and localOnly
        // with the list {x} gives no property. An overridden property counts as local.
        if ((propertyList.isNull() || contains({listed.getData(), listed.size()}, property.name)) &&
            (!localOnly || contains(localProperties, property.name))) {
            // The value is null and carries only the type and whether it is an array.
            result.addProperty({property.name, CIMValue(property.type, property.isArray), 0, property.referenceClass});
        }
    }
    return result;
}

std::shared_ptr<const Repository> Repository::load(const std::filesystem::path& folder)
{
    // The order matters: a class can name only classes that come before it, in its own file or an
    // earlier one, and a registration only classes already added.
    return std::make_shared<Repository>(std::vector{readMof(folder / "dmtf_classes.mof"),
                                                    readMof(folder / "Varnel_FC_HBAProvider.mof"),
                                                    readMof(folder / "Varnel_FC_HBAProviderR.mof")});
}

Repository::Repository(const std::vector<MofFile>& files)
{
    for (const MofFile& file : files) {
        // Classes go before instances, so within a file a registration may stand above the class
        // that it names.
        for (const MofClass& declared : file.classes) {
            addClass(declared);
        }
        for (const MofInstance& instance : file.instances) {
            addRegistration(instance);
        }
    }
}

const ClassDefinition* Repository::find(const CIMName& className) const
{
    const auto found = m_classes.find(lowerCase(className));
    return found == m_classes.end() ? nullptr : &found->second;
}

const ClassDefinition& Repository::get(const CIMNamespaceName& nameSpace, const CIMName& className) const
{
    // The namespace is checked first, so a request that has both wrong is told about the
    // namespace.
    if (nameSpace != m_nameSpace) {
        throw CIMException(CIM_ERR_INVALID_NAMESPACE, "no such namespace: " + nameSpace.getString());
    }
    const ClassDefinition* definition = find(className);
    if (!definition) {
        throw CIMException(CIM_ERR_INVALID_CLASS, "no such class: " + className.getString());
    }
    return *definition;
}

std::vector<const ClassDefinition*> Repository::served(ProviderType type) const
{
    std::vector<const ClassDefinition*> classes;
    for (auto [row, end] = m_served.equal_range(type); row != end; ++row) {
        classes.push_back(row->second);
    }
    return classes;
}

void Repository::addClass(const MofClass& declared)
{
    if (find(declared.name)) {
        throw MofError(declared.place, "class " + toStd(declared.name) + " is declared twice");
    }
    ClassDefinition definition{.name = declared.name};
    if (!declared.superClass.isNull()) {
        definition.superClass = &require(declared.superClass, declared.place);
        definition.qualifiers = definition.superClass->qualifiers;
        definition.properties = definition.superClass->properties;
    }
    for (const CIMQualifier& qualifier : declared.qualifiers) {
        // A qualifier declared here replaces the inherited one of the same name, so each name
        // occurs once even after several levels.
        std::erase_if(definition.qualifiers,
                      [&](const CIMQualifier& inherited) { return inherited.getName() == qualifier.getName(); });
        definition.qualifiers.push_back(qualifier);
    }
    for (const MofProperty& property : declared.properties) {
        addProperty(definition, property);
    }
    // Added only when complete, so a class that names itself as its superclass is reported as
    // unknown.
    m_classes.emplace(lowerCase(declared.name), std::move(definition));
}

void Repository::addProperty(ClassDefinition& definition, const MofProperty& property) const
{
    // Looks only at this class's own declarations: declaring an inherited property again is an
    // override, not a duplicate.
    if (contains(definition.localProperties, property.name)) {
        throw MofError(property.place, "property " + toStd(property.name) + " is declared twice");
    }
    definition.localProperties.push_back(property.name);

    const ClassDefinition* referred =
        property.type == CIMTYPE_REFERENCE ? &require(property.referenceClass, property.place) : nullptr;
    const auto inherited = std::ranges::find(definition.properties, property.name, &MofProperty::name);
    if (inherited == definition.properties.end()) {
        definition.properties.push_back(property);
        return;
    }
    // An override must keep the type and the array form, and may only narrow a reference: one to A
    // can become one to A's subclass B, but not the other way round.
    if (property.type != inherited->type || property.isArray != inherited->isArray ||
        (referred && !referred->isA(inherited->referenceClass))) {
        throw MofError(property.place, "property " + toStd(property.name) + " does not fit the one it overrides");
    }
    inherited->referenceClass = property.referenceClass;
    // Changes this class's copy, not the superclass. A key stays a key even if the override leaves
    // the qualifier out.
    inherited->isKey = inherited->isKey || property.isKey;
}

void Repository::addRegistration(const MofInstance& instance)
{
    // Instances of other classes are passed over without an error.
    if (instance.className == "PG_Provider") {
        m_providerName = nameIn(instance, "Name").getString();
    } else if (instance.className == "PG_ProviderCapabilities") {
        const ClassDefinition& definition = require(nameIn(instance, "ClassName"), instance.place);
        for (const std::string& type : itemsOf(instance, "ProviderType")) {
            // A class listed with two types is entered under both, so served() finds it for
            // either.
            m_served.emplace(toProviderType(type, instance.place), &definition);
        }
    }
}

// For names that come from the files: unlike get(), it reports an unknown class with the place of
// the declaration that refers to it.
const ClassDefinition& Repository::require(const CIMName& className, const std::string& place) const
{
    const ClassDefinition* definition = find(className);
    if (!definition) {
        throw MofError(place, "unknown class " + toStd(className));
    }
    return *definition;
}

} // namespace standin

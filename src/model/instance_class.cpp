#include "model/instance_class.h"

#include <utility>

namespace Pegasus {

InstanceClassProvider::InstanceClassProvider(const CIMOMHandle& cimom, InstanceRule rule)
    : ClassObject(cimom),
      m_rule(std::move(rule)),
      m_className(m_rule.className)
{
}

void InstanceClassProvider::add(const LocalHost& host, NamedValues properties)
{
    Array<CIMKeyBinding> keys;
    for (const NamedValue& property : properties) {
        if (property.isKey) {
            keys.append(CIMKeyBinding(property.name, property.value.toString(), CIMKeyBinding::STRING));
        }
    }
    m_paths.append(host.path(m_className, keys));
    m_instances.push_back(std::move(properties));
}

void InstanceClassProvider::addHosted(const LocalHost& host, NamedValues properties)
{
    properties.insert(properties.begin(), {keyProperty("SystemCreationClassName", g_classNames.ComputerSystem),
                                           keyProperty("SystemName", host.text()),
                                           keyProperty("CreationClassName", m_className.getString())});
    add(host, std::move(properties));
}

Uint32 InstanceClassProvider::indexOf(const String& matchValue) const
{
    for (Uint32 index = 0; index < m_paths.size(); ++index) {
        if (String::equalNoCase(keyValue(m_paths[index], m_rule.matchKey), matchValue)) {
            return index;
        }
    }
    return PEG_NOT_FOUND;
}

CIMInstance InstanceClassProvider::getInstance(const CIMObjectPath& instanceName, const InstanceShape& shape) const
{
    writeProviderLog(m_rule.trace.getInstance);
    CIMInstance instance = blankInstance(instanceName.getClassName(), shape);
    const Uint32 index = indexOf(keyValue(instanceName, m_rule.matchKey, WhichBinding::first, m_rule.matchDefault));
    if (index == PEG_NOT_FOUND) {
        throwNotFound();
    }
    fill(instance, m_instances[index]);
    return instance;
}

Array<CIMInstance> InstanceClassProvider::enumInstances(const CIMName& className, const InstanceShape& shape) const
{
    writeProviderLog(m_rule.trace.beforeEnumeration);
    Array<CIMInstance> instances;
    instances.reserveCapacity(m_paths.size());
    std::vector<Uint32> hints;
    for (Uint32 index = 0; index < m_paths.size(); ++index) {
        CIMInstance instance = blankInstance(className, shape);
        writeProviderLog(m_rule.trace.perInstance);
        setKeys(instance, m_paths[index].getKeyBindings());
        fill(instance, m_instances[index], hints);
        instances.append(instance);
    }
    writeProviderLog(m_rule.trace.afterEnumeration);
    return instances;
}

ProcessWideClass::ProcessWideClass(const CIMOMHandle& cimom, const char* className, const char* matchKey)
    : InstanceClassProvider(cimom, {.className = className,
                                    .matchKey = matchKey,
                                    .trace = {.getInstance = String("In ") + className + "::inside getInstance...\n",
                                              .beforeEnumeration = String("In ") + className + "::enumInstances...\n"}})
{
}

} // namespace Pegasus

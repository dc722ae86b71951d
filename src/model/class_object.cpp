#include "model/class_object.h"

#include "model/names.h"

namespace Pegasus {

CIMInstance ClassObject::blankInstance(const CIMName& className, const InstanceShape& shape) const
{
    // The instance shares its properties with this definition, which is why each instance needs one of its own.
    CIMClass definition = m_cimomHandle.getClass(shape.context, CIMNamespaceName(g_namespaceName), className, false,
                                                 shape.includeQualifiers, shape.includeClassOrigin, shape.propertyList);
    CIMInstance instance(definition.getClassName());
    for (Uint32 index = 0; index < definition.getQualifierCount(); ++index) {
        instance.addQualifier(definition.getQualifier(index));
    }
    for (Uint32 index = 0; index < definition.getPropertyCount(); ++index) {
        instance.addProperty(definition.getProperty(index));
    }
    return instance;
}

void ClassObject::fill(CIMInstance& instance, const NamedValues& values)
{
    std::vector<Uint32> hints;
    fill(instance, values, hints);
}

void ClassObject::fill(CIMInstance& instance, const NamedValues& values, std::vector<Uint32>& hints)
{
    hints.resize(values.size(), PEG_NOT_FOUND);
    for (std::size_t value = 0; value < values.size(); ++value) {
        const NamedValue& property = values[value];
        Uint32& index = hints[value];
        // A name is held by one property at most, so the one found where the hint points is the one a search finds.
        if (index >= instance.getPropertyCount() || !(instance.getProperty(index).getName() == property.name)) {
            index = instance.findProperty(property.name);
        }
        if (index != PEG_NOT_FOUND) {
            instance.getProperty(index).setValue(property.value);
        }
    }
}

void ClassObject::setKeys(CIMInstance& instance, const Array<CIMKeyBinding>& keys)
{
    instance.setPath(CIMObjectPath(String(), CIMNamespaceName(), instance.getClassName(), keys));
}

void ClassObject::throwNotFound()
{
    throw CIMException(CIM_ERR_NOT_FOUND, String::EMPTY);
}

} // namespace Pegasus

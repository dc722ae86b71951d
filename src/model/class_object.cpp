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
    for (const NamedValue& property : values) {
        if (const Uint32 index = instance.findProperty(property.name); index != PEG_NOT_FOUND) {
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

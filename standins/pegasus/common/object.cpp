#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMClass.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/CIMQualifier.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

#include <algorithm>
#include <vector>

namespace Pegasus {

using Internal::ObjectHandle;
using Internal::Reason;

namespace {

template <class Member>
Uint32 indexOf(const std::vector<Member>& members, const CIMName& name)
{
    const auto found = std::ranges::find_if(members, [&](const Member& member) { return member.getName() == name; });
    return found == members.end() ? PEG_NOT_FOUND : static_cast<Uint32>(found - members.begin());
}

template <class Member>
void addUnique(std::vector<Member>& members, const Member& member)
{
    if (indexOf(members, member.getName()) != PEG_NOT_FOUND) {
        throw AlreadyExistsException(Reason{"already exists: " + member.getName().getString()});
    }
    members.push_back(member);
}

template <class Member>
const Member& at(const std::vector<Member>& members, Uint32 index)
{
    Internal::checkIndex(index, members.size());
    return members[index];
}

} // namespace

struct ObjectHandle::Rep {
    CIMObjectPath path;
    std::vector<CIMProperty> properties;
    std::vector<CIMQualifier> qualifiers;
};

ObjectHandle::ObjectHandle(const CIMName& className) : m_rep(std::make_shared<Rep>())
{
    m_rep->path.setClassName(className);
}

ObjectHandle::Rep& ObjectHandle::rep() const
{
    if (!m_rep) {
        throw UninitializedObjectException(Reason{"uninitialized object"});
    }
    return *m_rep;
}

const CIMName& ObjectHandle::getClassName() const
{
    return rep().path.getClassName();
}

void ObjectHandle::addProperty(const CIMProperty& property)
{
    addUnique(rep().properties, property);
}

Uint32 ObjectHandle::findProperty(const CIMName& name) const
{
    return indexOf(rep().properties, name);
}

CIMProperty ObjectHandle::getProperty(Uint32 index)
{
    return at(rep().properties, index);
}

CIMConstProperty ObjectHandle::getProperty(Uint32 index) const
{
    return at(rep().properties, index);
}

Uint32 ObjectHandle::getPropertyCount() const
{
    return static_cast<Uint32>(rep().properties.size());
}

void ObjectHandle::addQualifier(const CIMQualifier& qualifier)
{
    addUnique(rep().qualifiers, qualifier);
}

CIMQualifier ObjectHandle::getQualifier(Uint32 index)
{
    return at(rep().qualifiers, index);
}

CIMConstQualifier ObjectHandle::getQualifier(Uint32 index) const
{
    return at(rep().qualifiers, index);
}

Uint32 ObjectHandle::getQualifierCount() const
{
    return static_cast<Uint32>(rep().qualifiers.size());
}

CIMClass::CIMClass(const Internal::ClassHeading& heading)
    : ObjectHandle(heading.className),
      m_superClassName(heading.superClassName)
{
}

CIMInstance::CIMInstance(const CIMObject& object) : CIMInstance(object.m_instance) {}

const CIMObjectPath& CIMInstance::getPath() const
{
    return rep().path;
}

void CIMInstance::setPath(const CIMObjectPath& path)
{
    if (path.getClassName() != getClassName()) {
        throw TypeMismatchException(Reason{"the path is not of the class " + getClassName().getString()});
    }
    rep().path = path;
}

CIMInstance CIMInstance::clone() const
{
    CIMInstance copy(getClassName());
    copy.rep() = rep();
    for (CIMProperty& property : copy.rep().properties) {
        property = property.clone();
    }
    return copy;
}

} // namespace Pegasus

// Defining the destructors here gives each interface one type identity, whichever library asks for it.
#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMIndicationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>

namespace Pegasus {

CIMProvider::~CIMProvider() = default;
CIMInstanceProvider::~CIMInstanceProvider() = default;
CIMAssociationProvider::~CIMAssociationProvider() = default;
CIMIndicationProvider::~CIMIndicationProvider() = default;

} // namespace Pegasus

// What only a server may do. The public headers name these types without defining them, which keeps the constructors
// that take them out of a provider's reach.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/CIMClass.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/CIMPropertyList.h>
#include <Pegasus/Common/String.h>

namespace Pegasus::Internal {

/// Makes an Exception.
struct Reason {
    String message;
};

/// Makes a CIMClass.
struct ClassHeading {
    CIMName className;
    CIMName superClassName;
};

/// Makes a CIMOMHandle: the server's end of it.
class STANDIN_API Cimom {
public:
    virtual ~Cimom();

    virtual CIMClass getClass(const CIMNamespaceName& nameSpace, const CIMName& className, Boolean localOnly,
                              Boolean includeQualifiers, const CIMPropertyList& propertyList) = 0;
    virtual Array<CIMInstance> enumerateInstances(const CIMNamespaceName& nameSpace, const CIMName& className,
                                                  Boolean deepInheritance, Boolean localOnly, Boolean includeQualifiers,
                                                  const CIMPropertyList& propertyList) = 0;
};

} // namespace Pegasus::Internal

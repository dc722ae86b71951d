#pragma once

#include <Pegasus/Common/Config.h>

namespace Pegasus {

// What the operations of the derived interfaces take. A provider includes the header of each one that it uses.
class CIMInstance;
class CIMName;
class CIMObjectPath;
class CIMOMHandle;
class CIMPropertyList;
class IndicationResponseHandler;
class InstanceResponseHandler;
class ObjectPathResponseHandler;
class ObjectResponseHandler;
class OperationContext;
class ResponseHandler;
class String;

class STANDIN_API CIMProvider {
public:
    virtual ~CIMProvider();

    virtual void initialize(CIMOMHandle& cimom) = 0;
    virtual void terminate() = 0;
};

} // namespace Pegasus

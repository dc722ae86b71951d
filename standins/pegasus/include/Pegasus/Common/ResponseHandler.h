#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>

namespace Pegasus {

class CIMInstance;
class CIMObject;
class CIMObjectPath;
class CIMParamValue;
class CIMValue;

class STANDIN_API ResponseHandler {
public:
    virtual ~ResponseHandler();

    virtual void processing() = 0;
    virtual void complete() = 0;
};

class STANDIN_API InstanceResponseHandler : public virtual ResponseHandler {
public:
    virtual void deliver(const CIMInstance& instance) = 0;
    virtual void deliver(const Array<CIMInstance>& instances) = 0;
};

class STANDIN_API ObjectPathResponseHandler : public virtual ResponseHandler {
public:
    virtual void deliver(const CIMObjectPath& path) = 0;
    virtual void deliver(const Array<CIMObjectPath>& paths) = 0;
};

class STANDIN_API ObjectResponseHandler : public virtual ResponseHandler {
public:
    virtual void deliver(const CIMObject& object) = 0;
    virtual void deliver(const Array<CIMObject>& objects) = 0;
};

class STANDIN_API IndicationResponseHandler : public virtual ResponseHandler {
public:
    virtual void deliver(const CIMInstance& indication) = 0;
    virtual void deliver(const Array<CIMInstance>& indications) = 0;
};

class STANDIN_API MethodResultResponseHandler : public virtual ResponseHandler {
public:
    virtual void deliverParamValue(const CIMParamValue& outParameter) = 0;
    virtual void deliver(const CIMValue& returnValue) = 0;
};

} // namespace Pegasus

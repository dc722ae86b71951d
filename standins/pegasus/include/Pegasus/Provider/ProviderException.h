/*
 * Declares exceptions that carry a CIM status code; a handler for CIMOperationFailedException also
 * catches CIMNotSupportedException.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

namespace Pegasus {

class STANDIN_API CIMOperationFailedException : public CIMException {
public:
    explicit CIMOperationFailedException(const String& message);

protected:
    // Lets a derived class replace the general failure code with its own.
    CIMOperationFailedException(CIMStatusCode code, const String& message);
};

class STANDIN_API CIMNotSupportedException : public CIMOperationFailedException {
public:
    explicit CIMNotSupportedException(const String& message);
};

} // namespace Pegasus

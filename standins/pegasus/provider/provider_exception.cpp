/*
 * Passes a status code and message down to CIMException; the public constructor fixes the code at
 * CIM_ERR_FAILED.
 */
#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/ProviderException.h>

namespace Pegasus {

CIMOperationFailedException::CIMOperationFailedException(const String& message) : CIMException(CIM_ERR_FAILED, message)
{
}

CIMOperationFailedException::CIMOperationFailedException(CIMStatusCode code, const String& message)
    : CIMException(code, message)
{
}

// Uses the protected constructor, since the public one would report CIM_ERR_FAILED.
CIMNotSupportedException::CIMNotSupportedException(const String& message)
    : CIMOperationFailedException(CIM_ERR_NOT_SUPPORTED, message)
{
}

} // namespace Pegasus

#include "cim_server/invoke_method.h"

#include "provider/hba_provider.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/OperationContext.h>

using namespace Pegasus;

namespace standin {

// The library does not export the class's type information, which both a dynamic_cast and the vptr check would need.
__attribute__((no_sanitize("vptr"))) void invokeMethod(CIMInstanceProvider& provider, const CIMObjectPath& object,
                                                       const CIMName& method, MethodResultResponseHandler& handler)
{
    static_cast<Varnel_FC_HBAProvider&>(provider).invokeMethod(OperationContext(), object, method, {}, handler);
}

} // namespace standin

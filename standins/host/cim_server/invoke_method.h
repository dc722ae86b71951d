#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/ResponseHandler.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>

namespace standin {

/// Calls invokeMethod without input parameters. `provider` must be a Varnel_FC_HBAProvider: that class is no method
/// provider, so no interface leads to the operation.
void invokeMethod(Pegasus::CIMInstanceProvider& provider, const Pegasus::CIMObjectPath& object,
                  const Pegasus::CIMName& method, Pegasus::MethodResultResponseHandler& handler);

} // namespace standin

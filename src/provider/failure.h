#pragma once

#include "model/object_model.h"

namespace Pegasus {

/// Tells the server why the provider cannot do its work at all.
[[noreturn]] inline void throwProviderFailure(const char* reason)
{
    throw CIMException(CIM_ERR_FAILED, String("Varnel_FC_HBAProvider: ") + reason);
}

} // namespace Pegasus

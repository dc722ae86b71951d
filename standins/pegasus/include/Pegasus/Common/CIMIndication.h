#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMInstance.h>

namespace Pegasus {

using CIMIndication = CIMInstance;

} // namespace Pegasus

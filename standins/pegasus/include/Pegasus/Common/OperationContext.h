#pragma once

#include <Pegasus/Common/Config.h>

namespace Pegasus {

class STANDIN_API OperationContext {};

} // namespace Pegasus

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/ResponseHandler.h>

namespace Pegasus {

ResponseHandler::~ResponseHandler() = default;

} // namespace Pegasus

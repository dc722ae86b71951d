#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

namespace Pegasus {

Exception::Exception(const Internal::Reason& reason) : m_message(reason.message) {}

Exception::~Exception() = default;

CIMException::CIMException(CIMStatusCode code, const String& message)
    : Exception(Internal::Reason{message}),
      m_code(code)
{
}

} // namespace Pegasus

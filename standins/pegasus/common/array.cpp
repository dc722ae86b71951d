#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Server/Internal.h>

namespace Pegasus::Internal {

void dropOwner(std::atomic<Uint32>& owners, void* block, void (*destroy)(void*))
{
    if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        destroy(block);
    }
}

void throwIndexOutOfBounds()
{
    throw IndexOutOfBoundsException(Reason{"index out of bounds"});
}

} // namespace Pegasus::Internal

#include "core/memory.h"

#include "core/core_log.h"

#include <cstdlib>

CoreBuffer CoreCalloc(std::uint64_t size)
{
    // Room for a port database of over 100,000 ports, and little enough to take from a 32-bit server.
    constexpr std::uint64_t largest = std::uint64_t{32} << 20;

    if (size == 0) {
        CoreLog(LogLevel::warning, "CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...");
        return {};
    }
    void* memory = size <= largest ? std::calloc(1, static_cast<std::size_t>(size)) : nullptr;
    return memory != nullptr ? CoreBuffer(memory, static_cast<std::uint32_t>(size)) : CoreBuffer();
}

void CoreFree(void* memory)
{
    if (memory == nullptr) {
        CoreLog(LogLevel::warning, "CoreFree: Attempted to free NULL pointer...");
    }
    std::free(memory);
}

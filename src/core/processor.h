// Identifies the processor, for the platform lines of the core message log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CpuidRegisters {
    std::uint32_t eax;
    std::uint32_t ebx;
    std::uint32_t ecx;
    std::uint32_t edx;
};

/// One leaf of the CPUID instruction; all zero where the processor lacks the leaf or the instruction.
CpuidRegisters Cpuid(std::uint32_t leaf);

/// Empty and zero unless the processor is Intel's or AMD's.
struct Processor {
    std::string name;
    std::uint32_t type = 0;
    std::uint32_t family = 0;
    std::uint32_t model = 0;
};

Processor IdentifyProcessor(const std::function<CpuidRegisters(std::uint32_t)>& cpuid);

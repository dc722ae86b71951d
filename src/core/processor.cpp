#include "core/processor.h"

#include "core/text.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::uint32_t vendorLeaf = 0;
constexpr std::uint32_t signatureLeaf = 1;
constexpr std::uint32_t cacheLeaf = 2;
constexpr std::uint32_t extendedLeaves = 0x80000000;
constexpr std::uint32_t brandLeaf = 0x80000002; // the first of three

enum class Variant { any, overDrive, celeron };

struct IntelName {
    std::uint32_t family;
    std::uint32_t model;
    Variant variant;
    const char* name;
};

// The first row that fits names the processor.
constexpr IntelName intelNames[] = {
    {4, 4, Variant::any, "486(TM) SL processor"},
    {4, 7, Variant::any, "Write-Back Enhanced DX2(TM) processor"},
    {4, 8, Variant::overDrive, "DX4(TM) OverDrive(R) processor"},
    {4, 8, Variant::any, "DX4(TM) processor"},
    {5, 1, Variant::overDrive, "Pentium(R) OverDrive(R) processor"},
    {5, 2, Variant::overDrive, "Pentium(R) OverDrive(R) processor"},
    {5, 4, Variant::overDrive, "Pentium(R) OverDrive(R) processor"},
    {5, 1, Variant::any, "Pentium(R) processor"},
    {5, 2, Variant::any, "Pentium(R) processor"},
    {5, 3, Variant::any, "Pentium(R) processor"},
    {5, 4, Variant::any, "Pentium(R) processor"},
    {6, 1, Variant::any, "Pentium(R) Pro processor"},
    {6, 3, Variant::overDrive, "Pentium(R) II OverDrive(R) processor"},
    {6, 3, Variant::any, "Pentium(R) II processor"},
    {6, 5, Variant::any, "Pentium(R) II processor"},
    {6, 6, Variant::celeron, "Celeron(TM) processor"},
    {6, 6, Variant::any, "Pentium(R) II processor"},
    {6, 7, Variant::any, "Pentium(R) III processor"},
    {6, 8, Variant::any, "Pentium(R) III processor"},
    {6, 10, Variant::any, "Pentium(R) III Xeon processor"},
    {15, 0, Variant::any, "Intel IA64 Itanium"},
    {15, 1, Variant::any, "Intel IA64 Itanium"},
    {15, 5, Variant::any, "Intel IA64 Itanium"},
    {15, 3, Variant::any, "Intel IEM64T"},
    {15, 4, Variant::any, "Intel IEM64T"},
};

bool IsCeleronProcessor(const CpuidRegisters& cacheDescriptors)
{
    constexpr std::uint8_t noSecondLevelCache = 0x40;
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 16>>(cacheDescriptors);
    // The low byte of EAX is a count, not a descriptor.
    return std::find(bytes.begin() + 1, bytes.end(), noSecondLevelCache) != bytes.end();
}

const char* IntelProcessorName(const Processor& processor, bool celeron)
{
    constexpr std::uint32_t overDriveType = 1;
    for (const IntelName& row : intelNames) {
        if (row.family == processor.family && row.model == processor.model &&
            (row.variant != Variant::overDrive || processor.type == overDriveType) &&
            (row.variant != Variant::celeron || celeron)) {
            return row.name;
        }
    }
    return "Unknown processor";
}

/// The characters that the registers hold, in order.
template <class Registers>
std::string RegisterText(const Registers& registers)
{
    return FieldText(std::bit_cast<std::array<char, sizeof registers>>(registers));
}

} // namespace

CpuidRegisters Cpuid([[maybe_unused]] std::uint32_t leaf)
{
    CpuidRegisters registers{};
#if defined(__i386__) || defined(__x86_64__)
    __get_cpuid(leaf, &registers.eax, &registers.ebx, &registers.ecx, &registers.edx);
#endif
    return registers;
}

Processor IdentifyProcessor(const std::function<CpuidRegisters(std::uint32_t)>& cpuid)
{
    const CpuidRegisters id = cpuid(vendorLeaf);
    const std::string vendor = RegisterText(std::array{id.ebx, id.edx, id.ecx});
    const bool intel = vendor == "GenuineIntel";
    if (!intel && vendor != "AuthenticAMD") {
        return {};
    }

    const std::uint32_t signature = cpuid(signatureLeaf).eax;
    Processor processor{.type = signature >> 12 & 0x3, .family = signature >> 8 & 0xF, .model = signature >> 4 & 0xF};
    if (intel) {
        processor.name = IntelProcessorName(processor, IsCeleronProcessor(cpuid(cacheLeaf)));
    } else if (cpuid(extendedLeaves).eax != 0) {
        // The name has room for 47 characters and its terminator, whether or not the processor sends one.
        constexpr std::size_t longestName = 47;
        processor.name = RegisterText(std::array{cpuid(brandLeaf), cpuid(brandLeaf + 1), cpuid(brandLeaf + 2)});
        processor.name.resize(std::min(processor.name.size(), longestName));
    }
    return processor;
}

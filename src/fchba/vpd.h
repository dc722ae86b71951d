// An adapter's vital product data, option-ROM versions and serial number. The caller holds the core critical section.
#pragma once

#include "core/coredb.h"
#include "model/values.h"

#include <optional>
#include <string>

namespace Pegasus {

inline constexpr const char* g_manufacturer = "Varnel Corporation";

/// 1 or 2 for the two families of 4 Gb chips, 0 for any other. Each call is traced.
int GetZCP4GbType(const CoreDevice& device);

/// The decoded VPD. Each text is empty, or a label, a colon and the device's bytes.
struct VpdTexts {
    std::string productId;
    std::string rTag;
    std::string partNumber;
    std::string serialNumber;
    std::string miscInformation;
    std::string manufacturingId;
    std::string efiDriverVersion;
    std::string firmwareVersion;
    std::string biosVersion;
    std::string fCodeVersion;
    std::string assetTag;
    std::string endTag;

    /// All twelve, separated by semicolons.
    std::string joined() const;
};

/// Reads the VPD from the adapter, which only a 4 Gb chip has, and traces the outcome under the caller's name.
std::optional<VpdTexts> GetHBAVPDData(const CoreDevice& device, const char* caller);

/// The BIOS, EFI, FCode and firmware versions, separated by semicolons; all empty if the chip does not tell them.
std::string FormatOptionROMVersions(const CoreDevice& device);

/// The serial number by which a card is known. It may be empty.
std::string GetAdapterSerialNumber(const CoreDevice& device, const std::optional<VpdTexts>& vpd);

/// Both steps, for a class that wants nothing else of the VPD.
String readSerialNumber(const CoreDevice& device, const char* caller);

} // namespace Pegasus

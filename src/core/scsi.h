// The little of SCSI that discovery needs (SPC, SBC).
#pragma once

#include "core/text.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t senseKeyNoSense = 0x0;
inline constexpr std::uint8_t senseKeyNotReady = 0x2;
inline constexpr std::uint8_t senseKeyIllegalRequest = 0x5;
inline constexpr std::uint8_t senseKeyUnitAttention = 0x6;

/// Sense data in the fixed format.
struct ScsiSense {
    static constexpr std::uint32_t size = 80;

    std::uint8_t key() const { return bytes[2]; } // with its flag bits
    std::uint8_t asc() const { return bytes[12]; }
    std::uint8_t ascq() const { return bytes[13]; }

    /// How the log lines that speak of a sense key end.
    std::string text() const { return FormatText("key:  0x%x, asc:  0x%x, ascq:  0x%x", key(), asc(), ascq()); }

    std::array<std::uint8_t, size> bytes{};
};

/// Standard INQUIRY data. Texts keep their padding.
struct ScsiInquiry {
    static constexpr std::uint32_t size = 36;
    static constexpr std::size_t vendorOffset = 8;
    static constexpr std::size_t productOffset = 16;
    static constexpr std::size_t revisionOffset = 32;

    std::uint8_t deviceType() const { return bytes[0] & 0x1F; }
    std::uint8_t qualifier() const { return bytes[0] >> 5; }
    bool isConnected() const { return (bytes[0] & 0xC0) == 0; }
    bool isDisk() const { return bytes[0] == 0; }
    std::string vendor() const { return FieldText(Bytes(bytes).subspan(vendorOffset, 8)); }
    std::string product() const { return FieldText(Bytes(bytes).subspan(productOffset, 16)); }
    std::string revision() const { return FieldText(Bytes(bytes).subspan(revisionOffset, 4)); }

    std::array<std::uint8_t, size> bytes{};
};

// Sends SCSI commands to a logical unit through the device library.
#pragma once

#include "core/coredb.h"
#include "core/library_call.h"
#include "core/scsi.h"

#include <array>
#include <cstdint>
#include <span>

struct ScsiResult {
    bool isCheckCondition() const { return status == KV_SCSI_CHECK_CONDITION; }
    bool isUnitAttention() const { return isCheckCondition() && sense.key() == senseKeyUnitAttention; }

    KVStatus status = KV_OK;
    ScsiSense sense;
};

class ScsiUnit {
public:
    using Data = std::span<std::uint8_t>;

    ScsiUnit(const CoreDevice& device, const CoreTarget& target, std::uint16_t lun)
        : m_handle(device.handle),
          m_address{KVScsiAddress::byPortWWN, target.portWWN, lun}
    {
    }

    ScsiResult testUnitReady() const { return passThrough({}, {}); }
    ScsiResult inquiry(ScsiInquiry& answer) const { return send(KVSendScsiInquiryCmdFC, answer.bytes); }
    ScsiResult reportLuns(Data answer) const { return send(KVSendScsiReportLunsCmdFC, answer); }
    ScsiResult readCapacity(Data answer) const { return send(KVSendScsiReadCapacityCmdFC, answer); }

    /// INQUIRY of a vital product data page, of at most 255 bytes.
    ScsiResult inquirePage(std::uint8_t page, Data answer) const
    {
        constexpr std::uint8_t inquiryCode = 0x12;
        constexpr std::uint8_t evpd = 0x01;
        return passThrough({inquiryCode, evpd, page, 0, static_cast<std::uint8_t>(answer.size()), 0}, answer);
    }

private:
    template <class Command>
    ScsiResult send(Command command, Data answer) const
    {
        ScsiResult result;
        result.status = CallLibrary(command, m_handle, &m_address, answer.data(), sizeOf(answer),
                                    result.sense.bytes.data(), ScsiSense::size);
        return result;
    }

    ScsiResult passThrough(const std::array<std::uint8_t, 6>& cdb, Data answer) const
    {
        ScsiResult result;
        result.status = CallLibrary(KVSendScsiPassThruFC, m_handle, &m_address, cdb.data(), sizeOf(cdb), nullptr, 0U,
                                    answer.data(), sizeOf(answer), result.sense.bytes.data(), ScsiSense::size);
        return result;
    }

    static std::uint32_t sizeOf(Bytes bytes) { return static_cast<std::uint32_t>(bytes.size()); }

    KVHandle m_handle;
    KVScsiAddress m_address;
};

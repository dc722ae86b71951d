#include "core/lun_discovery.h"

#include "core/core_log.h"
#include "core/memory.h"
#include "core/readiness.h"
#include "core/scsi_commands.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr int commandAttempts = 3;

// The REPORT LUNS answer (SPC).
struct LunListHeader {
    std::array<std::uint8_t, 4> listLength; // in bytes
    std::uint8_t reserved[4];
};

struct LunListEntry {
    std::uint8_t addressing;
    std::uint8_t lun; // all that is read, so units above 255 cannot be told apart
    std::uint8_t furtherLevels[6];
};

const char* ScsiPeripheralTypeName(std::uint8_t deviceType)
{
    constexpr const char* unknown = "**Unknown**";
    static constexpr const char* names[] = {
        "Direct Access",    "Sequential Access", "Printer",          "Processor",      "Write-Once", "CDROM",
        "Scanner",          "Optical Memory",    "Medium Changer",   "Communications", unknown,      unknown,
        "Array Controller", "Enclosure",         "S. Direct Access", "Optical Card",   unknown,      "Object Based",
    };
    return deviceType < std::size(names) ? names[deviceType] : unknown;
}

KVStatus ReportLuns(const ScsiUnit& unit, const CoreBuffer& list)
{
    ScsiResult result;
    for (int attempt = 0; attempt < commandAttempts; ++attempt) {
        result = unit.reportLuns({list.data(), list.size()});
        if (result.status == KV_DEVICE_BUSY) {
            CoreLog(LogLevel::debug, "Target returns SCSI status [Device Busy]: Retrying RLC (Zzz)...");
        } else if (result.isUnitAttention()) {
            CoreLog(LogLevel::debug, "Target returns SCSI check [Attention]: Retrying RLC (Zzz)...");
        } else {
            if (!result.isCheckCondition()) {
                CoreLog(LogLevel::debug, "Target returns [Attention] 0x%x...(%s)", result.status,
                        ErrorText(result.status));
            }
            break;
        }
        OSSSleep(1);
    }
    return result.status;
}

KVStatus ReadCapacity(const ScsiUnit& unit, ScsiUnit::Data answer)
{
    for (int attempt = 0; attempt < commandAttempts; ++attempt) {
        const ScsiResult result = unit.readCapacity(answer);
        if (!result.isCheckCondition()) {
            CoreLog(LogLevel::debug, "Coming inside the else condition to exit the retry loop...\n");
            return result.status;
        }
        if (!result.isUnitAttention()) {
            CoreLog(LogLevel::debug, "Target/Lun returns SCSI check - sense %s", result.sense.text().c_str());
            break;
        }
        CoreLog(LogLevel::debug, "Target/Lun returns SCSI check [Attention]: Retrying RC (Zzz)...");
        OSSSleep(1);
    }
    return KV_SCSI_CHECK_CONDITION;
}

/// Takes the first identifier of the device-identification page (SPC), whatever its type.
void RetrieveLunWWULN(const ScsiUnit& unit, CoreTarget& target, CoreLun& lun)
{
    constexpr std::uint8_t deviceIdentification = 0x83;
    constexpr std::size_t wwulnOffset = 8;
    constexpr std::uint8_t ascInvalidFieldInCdb = 0x24;

    if (!target.askForWwuln) {
        return;
    }
    std::array<std::uint8_t, 64> page{};
    const ScsiResult result = unit.inquirePage(deviceIdentification, page);
    const ScsiSense& sense = result.sense;

    if (result.status == KV_OK && page[1] == deviceIdentification) {
        const std::uint8_t length = page[wwulnOffset - 1];
        if (length > lun.wwuln.size()) {
            CoreLog(LogLevel::debug, "Lun (%d) WWULN may not be complete, Buffer too small need %d", lun.lunNumber,
                    length);
        }
        lun.wwulnLength = std::min(length, static_cast<std::uint8_t>(lun.wwuln.size()));
        std::copy_n(page.begin() + wwulnOffset, lun.wwulnLength, lun.wwuln.begin());
    } else if (result.isCheckCondition() && sense.key() == senseKeyIllegalRequest &&
               sense.asc() == ascInvalidFieldInCdb && sense.ascq() == 0) {
        CoreLog(LogLevel::debug, "Lun (%d) does not support WWULN via inquiry", lun.lunNumber);
        target.askForWwuln = false;
    } else {
        CoreLog(LogLevel::debug, "Unable to issue WWULN inquiry command (0x%x) (%s)", result.status,
                ErrorText(result.status));
        if (result.isCheckCondition()) {
            CoreLog(LogLevel::debug, "    Device id page sense %s", sense.text().c_str());
        }
    }
}

/// What the log says of the disk beyond its type; nothing if it is to be left out.
std::optional<std::string> ExamineDisk(const ScsiUnit& unit, CoreTarget& target, CoreLun& lun)
{
    CoreLog(LogLevel::debug, "Coming inside validation for disk-type lun...\n");
    std::array<std::uint8_t, 16> answer{};
    const KVStatus status = ReadCapacity(unit, answer);
    const bool measured = status == KV_OK || status == KV_CAPACITY_USABLE_1 || status == KV_CAPACITY_USABLE_2;
    if (!measured && status != KV_SCSI_RESERVATION && status != KV_SCSI_CHECK_CONDITION) {
        CoreLog(LogLevel::debug, "Skipping Lun (%d) - RC failed (0x%x) (%s)", lun.lunNumber, status, ErrorText(status));
        return std::nullopt;
    }

    CoreLog(LogLevel::debug, "About to create new LUN object...\n");
    std::string capacity;
    if (measured) {
        lun.lastLba = BigEndian(Bytes(answer).subspan(0, 4));
        lun.blockSize = BigEndian(Bytes(answer).subspan(4, 4));
        capacity = " (" + std::to_string(CapacityInMB(lun.lastLba, lun.blockSize)) + " MB)";
    } else if (status == KV_SCSI_RESERVATION) {
        CoreLog(LogLevel::debug, "SCSI RESERVATION with Lun (%d)", lun.lunNumber);
    } else {
        CoreLog(LogLevel::debug, "SCSI RC Check Condition with LUN (%d) allowing LUN to be created.", lun.lunNumber);
    }

    RetrieveLunWWULN(unit, target, lun);
    return " -- (" + Dashed(Bytes(lun.wwuln).first(16)) + ")" + capacity;
}

/// Whether a device is connected at this LUN.
bool Identify(const ScsiUnit& unit, CoreLun& lun)
{
    const ScsiResult result = unit.inquiry(lun.inquiry);
    if (result.status == KV_OK) {
        return lun.inquiry.isConnected();
    }
    CoreLog(LogLevel::info, "Lun (%d) - Unable to issue Inquiry Command (0x%x) (%s)", lun.lunNumber, result.status,
            ErrorText(result.status));
    if (result.isCheckCondition()) {
        CoreLog(LogLevel::info, "    Sense %s", result.sense.text().c_str());
    }
    return false;
}

void RetrieveLun(const CoreDevice& device, CoreTarget& target, std::uint16_t number)
{
    const LunReadiness readiness = CheckLunReady(device, target, number);
    if (readiness == LunReadiness::refused) {
        CoreLog(LogLevel::debug, "Continuing with the next LUN...LUN %d skipped\n", number);
        return;
    }
    CoreLun lun{.lunNumber = number, .passivePath = readiness == LunReadiness::passivePath};
    if (lun.passivePath) {
        CoreLog(LogLevel::debug, "Found a passive path for LUN %d...\n", number);
    }
    CoreLog(LogLevel::debug, "After issuing CheckLunReady...\n");
    target.lunInProgress = number;

    const ScsiUnit unit(device, target, number);
    if (!Identify(unit, lun)) {
        return;
    }
    CoreLog(LogLevel::debug, "Passed check SCSI_IsPeripheralConnected...\n");

    std::optional<std::string> details = "";
    if (lun.inquiry.isDisk()) {
        details = ExamineDisk(unit, target, lun);
    } else {
        CoreLog(LogLevel::debug, "Coming inside validation for non-disk lun...\n");
    }
    if (!details) {
        return;
    }

    CoreLog(LogLevel::info, "Adding Lun (%d) [%s%s]", number, ScsiPeripheralTypeName(lun.inquiry.deviceType()),
            details->c_str());
    const Addition addition = CoreAddLun(target, lun);
    if (addition == Addition::duplicate) {
        CoreLog(LogLevel::debug, "*Not* adding duplicate Lun (%d)", number);
    } else if (addition == Addition::noMemory) {
        CoreLog(LogLevel::error, "Unable to allocate memory for %s", lun.inquiry.isDisk() ? "Lun" : "lun");
    }
}

} // namespace

void RetrieveLunsForTarget(const CoreDevice& device, CoreTarget& target)
{
    std::uint32_t capacity = device.driverProperty.LunsPerTarget;
    if (capacity == 0) {
        CoreLog(LogLevel::debug, "Unimplemented IOCTL - LunsPerTarget is zero, setting to 256");
        capacity = 256;
    }
    const CoreBuffer list = CoreCallocList<LunListHeader, LunListEntry>(capacity);
    if (!list) {
        CoreLog(LogLevel::error, "Unable to allocate memory for Lun list");
        return;
    }

    const KVStatus status = ReportLuns(ScsiUnit(device, target, 0), list);
    if (status != KV_OK && status != KV_LUN_LIST_USABLE) {
        CoreLog(LogLevel::info, "Unable to send SCSI Report Luns Command (0x%x) (%s)", status, ErrorText(status));
        return;
    }
    const std::uint32_t count = BigEndian(list.as<LunListHeader>().listLength) / std::uint32_t{sizeof(LunListEntry)};
    for (const LunListEntry& entry : list.entries<LunListHeader, LunListEntry>(count)) {
        RetrieveLun(device, target, entry.lun);
    }
}

std::uint64_t CapacityInMB(std::uint32_t lastLba, std::uint32_t blockLength)
{
    constexpr std::uint32_t megabyte = 1 << 20;
    if (blockLength >= 65536) {
        return std::uint64_t{blockLength} * lastLba / megabyte;
    }
    return blockLength == 0 ? 0 : lastLba / (megabyte / blockLength);
}

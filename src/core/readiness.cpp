#include "core/readiness.h"

#include "core/core_log.h"
#include "core/scsi_commands.h"

#include <optional>
#include <span>

namespace {

constexpr int attemptsPerLun = 10;

// Additional sense codes (SPC).
constexpr std::uint8_t ascNone = 0x00;
constexpr std::uint8_t ascNotReady = 0x04;
constexpr std::uint8_t ascAccessDenied = 0x20;
constexpr std::uint8_t ascLunNotSupported = 0x25;
constexpr std::uint8_t ascMediumNotPresent = 0x3A;

enum class Verdict {
    ready,
    passivePath,
    failed,
    retry,
    pauseAndRetry,
    driverStatus, ///< pauseAndRetry, with a line that shows the status
    accessDenied, ///< retry, in the end on the next LUN
};

/// A sense field that is not given matches any value.
struct Answer {
    KVStatus status;
    std::optional<std::uint8_t> key;
    std::optional<std::uint8_t> asc;
    std::optional<std::uint8_t> ascq;

    bool matches(const ScsiResult& result) const
    {
        const ScsiSense& sense = result.sense;
        return status == result.status && key.value_or(sense.key()) == sense.key() &&
               asc.value_or(sense.asc()) == sense.asc() && ascq.value_or(sense.ascq()) == sense.ascq();
    }
};

constexpr Answer attention{KV_SCSI_CHECK_CONDITION, senseKeyUnitAttention};
constexpr Answer notReady{KV_SCSI_CHECK_CONDITION, senseKeyNotReady, ascNotReady};
constexpr Answer illegalNotReady{KV_SCSI_CHECK_CONDITION, senseKeyIllegalRequest, ascNotReady};
constexpr Answer accessDenied{KV_SCSI_CHECK_CONDITION, senseKeyNotReady, ascAccessDenied};
constexpr Answer lunNotSupported{KV_SCSI_CHECK_CONDITION, senseKeyIllegalRequest, ascLunNotSupported, 0};
constexpr Answer emptySense{KV_SCSI_CHECK_CONDITION, senseKeyNoSense, ascNone, 0};
constexpr Answer noMedium{KV_SCSI_CHECK_CONDITION, std::nullopt, ascMediumNotPresent};

struct Rule {
    Answer answer;
    Verdict verdict;
    LogLevel level = LogLevel::debug;
    const char* line = nullptr;
};

// In both tables the first row that matches decides, and an answer that none matches is a failure.

constexpr Rule targetRules[] = {
    {{KV_OK}, Verdict::ready},
    {{KV_DRIVER_STATUS_1}, Verdict::driverStatus},
    {{KV_DRIVER_STATUS_3}, Verdict::driverStatus},
    {{KV_DEVICE_BUSY},
     Verdict::pauseAndRetry,
     LogLevel::debug,
     "CheckTargetReady: Driver status [Device Busy]: Retrying TUR (Zzz)..."},
    {{KV_SCSI_RESERVATION}, Verdict::ready, LogLevel::info, "CheckTargetReady: SCSI Reservation: Existence...Ok."},
    {attention, Verdict::pauseAndRetry, LogLevel::debug,
     "CheckTargetReady: SCSI check [Attention]: Retrying TUR (Zzz)..."},
    {notReady, Verdict::ready, LogLevel::debug,
     "CheckTargetReady: SCSI check [LUN not ready, cause not reportable]: Ok"},
    {accessDenied, Verdict::accessDenied, LogLevel::debug,
     "CheckTargetReady: SCSI check [Access Denied]: Retrying TUR"},
    {illegalNotReady, Verdict::ready, LogLevel::debug,
     "CheckTargetReady: SCSI check [LUN not ready, cause not reportable]: Ok?"},
    {lunNotSupported, Verdict::ready, LogLevel::debug,
     "CheckTargetReady: SCSI check [LUN not supported]: Existence...Ok."},
    {emptySense, Verdict::ready, LogLevel::info,
     "CheckTargetReady: SCSI check with invalid sense data (0x00): Ignoring..."},
    {noMedium, Verdict::ready, LogLevel::info, "CheckTargetReady: SCSI check Media Not Present: Ignoring..."},
};

constexpr Rule lunRules[] = {
    {{KV_OK}, Verdict::ready},
    {{KV_DRIVER_STATUS_1}, Verdict::driverStatus},
    {{KV_DRIVER_STATUS_2}, Verdict::driverStatus},
    {{KV_DRIVER_STATUS_3}, Verdict::driverStatus},
    {{KV_DEVICE_BUSY},
     Verdict::pauseAndRetry,
     LogLevel::debug,
     "CheckLunReady: Driver status [Device Busy]: Retrying TUR (Zzz)..."},
    {{KV_SCSI_RESERVATION}, Verdict::ready, LogLevel::info, "CheckLunReady: SCSI Reservation: Existence...Ok."},
    {attention, Verdict::retry, LogLevel::debug, "CheckLunReady: SCSI check [Attention]: Retrying TUR (Zzz)..."},
    {notReady, Verdict::passivePath, LogLevel::debug,
     "CheckLunReady: SCSI check [LUN not ready, cause not reportable]"},
    {illegalNotReady, Verdict::passivePath, LogLevel::debug,
     "CheckLunReady: SCSI check [LUN not ready, cause not reportable]: Ok?"},
    {lunNotSupported, Verdict::failed, LogLevel::debug,
     "CheckLunReady: SCSI check [LUN not supported]: Existence...Ok."},
    {emptySense, Verdict::failed, LogLevel::info,
     "CheckLunReady: SCSI check with invalid sense data (0x00): Ignoring..."},
    {noMedium, Verdict::ready, LogLevel::info, "CheckTargetReady: SCSI check Media Not Present: Ignoring..."},
};

Verdict Judge(const ScsiResult& result, std::span<const Rule> rules)
{
    for (const Rule& rule : rules) {
        if (rule.answer.matches(result)) {
            if (rule.line != nullptr) {
                CoreLog(rule.level, "%s", rule.line);
            }
            return rule.verdict;
        }
    }
    return Verdict::failed;
}

/// The last attempt's answer and its verdict.
struct Outcome {
    bool passed() const { return verdict == Verdict::ready || verdict == Verdict::passivePath; }

    ScsiResult result;
    Verdict verdict = Verdict::failed;
};

Outcome TestUnitReady(const ScsiUnit& unit, std::span<const Rule> rules, const char* caller)
{
    Outcome outcome;
    for (int attempt = 0; attempt < attemptsPerLun; ++attempt) {
        outcome.result = unit.testUnitReady();
        outcome.verdict = Judge(outcome.result, rules);
        if (outcome.passed() || outcome.verdict == Verdict::failed) {
            break;
        }
        if (outcome.verdict == Verdict::driverStatus) {
            CoreLog(LogLevel::debug, "%s: Driver status (0x%x) (%s): Retrying TUR (Zzz)...", caller,
                    outcome.result.status, ErrorText(outcome.result.status));
        }
        if (outcome.verdict == Verdict::driverStatus || outcome.verdict == Verdict::pauseAndRetry) {
            OSSSleep(1);
        }
    }
    return outcome;
}

} // namespace

bool CheckTargetReady(const CoreDevice& device, const CoreTarget& target)
{
    constexpr std::uint16_t lastLunTried = 256;

    Outcome outcome;
    for (std::uint16_t lun = 0;; ++lun) {
        outcome = TestUnitReady(ScsiUnit(device, target, lun), targetRules, "CheckTargetReady");
        if (outcome.verdict != Verdict::accessDenied || lun == lastLunTried) {
            break;
        }
        CoreLog(LogLevel::debug, "CheckTargetReady: SCSI check [Access Denied]: Retrying TUR on different LUN");
    }
    if (outcome.passed()) {
        return true;
    }

    const ScsiResult& result = outcome.result;
    if (result.isCheckCondition()) {
        CoreLog(LogLevel::info, "CheckTargetReady: SCSI check (retries exhausted) - Sense %s",
                result.sense.text().c_str());
    } else {
        CoreLog(LogLevel::info, "CheckTargetReady: Target failed Test Unit Ready (0x%x) (%s)", result.status,
                ErrorText(result.status));
    }
    return false;
}

LunReadiness CheckLunReady(const CoreDevice& device, const CoreTarget& target, std::uint16_t lun)
{
    const Outcome outcome = TestUnitReady(ScsiUnit(device, target, lun), lunRules, "CheckLunReady");
    if (outcome.passed()) {
        CoreLog(LogLevel::info, "CheckLunReady: LUN %u passed CheckLunReady test...", lun);
        return outcome.verdict == Verdict::passivePath ? LunReadiness::passivePath : LunReadiness::ready;
    }

    const ScsiResult& result = outcome.result;
    if (result.isCheckCondition()) {
        CoreLog(LogLevel::info, "CheckLunReady: SCSI check (retries exhausted) - Sense %s",
                result.sense.text().c_str());
    } else {
        CoreLog(LogLevel::info, "CheckLunReady: Lun %u failed Test Unit Ready (0x%x) (%s)", lun, result.status,
                ErrorText(result.status));
    }
    CoreLog(LogLevel::info,
            "CheckLunReady: will NOT add LUN %u to target (CheckLunReady failed, %s check-condition)...", lun,
            result.isCheckCondition() ? "SCSI" : "non-SCSI");
    return LunReadiness::refused;
}

#include "core/readiness.h"

#include "core_fixture.h"

namespace {

using fabric::Sense;

template <class Result>
struct Case {
    std::uint32_t status;
    Sense sense;
    Result result;
    int attempts;
    std::uint32_t pauses;
    std::string eachAttempt;
    std::string atTheEnd;
};

class Readiness : public CoreTest {
protected:
    /// The unit gives that answer so many times, and is then ready.
    void answerWith(std::uint32_t status, Sense sense, std::optional<std::uint32_t> times = {})
    {
        fabric::Target target = makeTarget(1);
        target.luns[0].count = 8;
        scan({.ports = {makePort(1, {target})}});
        fabric::addScript({.call = testUnitReady, .times = times, .status = status, .sense = sense});
        fabric::recordCalls();
    }

    static bool checkTarget() { return CheckTargetReady(device(), device().targets.at(0)); }

    template <class Result, class Check>
    void expectCases(const std::vector<Case<Result>>& cases, Check check)
    {
        for (const auto& row : cases) {
            SCOPED_TRACE(FormatText("%x, sense %x/%x/%x", row.status, row.sense.key, row.sense.asc, row.sense.ascq));
            answerWith(row.status, row.sense);
            EXPECT_EQ(logOf([&] { EXPECT_EQ(check(), row.result); }),
                      repeated(row.eachAttempt, row.attempts) + row.atTheEnd);
            EXPECT_THAT(fabric::calls(), testing::SizeIs(row.attempts));
            EXPECT_EQ(pausedSeconds(), row.pauses);
        }
    }
};

TEST_F(Readiness, OfATarget)
{
    const auto debug = [](const std::string& text) { return "Debug: CheckTargetReady: " + text + "\n"; };
    const auto info = [](const std::string& text) { return "Info: CheckTargetReady: " + text + "\n"; };
    const auto failed = [&](const std::string& status) { return info("Target failed Test Unit Ready " + status); };
    const auto exhausted = [&](const std::string& key) {
        return info("SCSI check (retries exhausted) - Sense key:  " + key);
    };
    const std::vector<Case<bool>> cases{
        {0, {}, true, 1, 0},
        {0x2000007B, {}, false, 1, 0, "", failed("(0x2000007b) (Unknown error)")},
        {0x20000079,
         {},
         false,
         10,
         10,
         debug("Driver status (0x20000079) (Unknown error): Retrying TUR (Zzz)..."),
         failed("(0x20000079) (Unknown error)")},
        {0x2000007C,
         {},
         false,
         10,
         10,
         debug("Driver status (0x2000007c) (Unknown error): Retrying TUR (Zzz)..."),
         failed("(0x2000007c) (Unknown error)")},
        {busy,
         {},
         false,
         10,
         10,
         debug("Driver status [Device Busy]: Retrying TUR (Zzz)..."),
         failed("(0x20000067) (Device busy)")},
        {reservation, {}, true, 1, 0, info("SCSI Reservation: Existence...Ok.")},
        {checkCondition,
         {6, 0x3A},
         false,
         10,
         10,
         debug("SCSI check [Attention]: Retrying TUR (Zzz)..."),
         exhausted("0x6, asc:  0x3a, ascq:  0x0")},
        {checkCondition, {2, 4, 3}, true, 1, 0, debug("SCSI check [LUN not ready, cause not reportable]: Ok")},
        {checkCondition, {5, 4, 3}, true, 1, 0, debug("SCSI check [LUN not ready, cause not reportable]: Ok?")},
        {checkCondition, {5, 0x25}, true, 1, 0, debug("SCSI check [LUN not supported]: Existence...Ok.")},
        {checkCondition, {5, 0x25, 1}, false, 1, 0, "", exhausted("0x5, asc:  0x25, ascq:  0x1")},
        {checkCondition, {}, true, 1, 0, info("SCSI check with invalid sense data (0x00): Ignoring...")},
        {checkCondition, {0, 0, 1}, false, 1, 0, "", exhausted("0x0, asc:  0x0, ascq:  0x1")},
        {checkCondition, {3, 0x3A, 2}, true, 1, 0, info("SCSI check Media Not Present: Ignoring...")},
        {checkCondition, {0x86, 0x29}, false, 1, 0, "", exhausted("0x86, asc:  0x29, ascq:  0x0")},
        {invalidParameter, {2, 4}, false, 1, 0, "", failed("(0x20000064) (Invalid parameter)")},
    };
    expectCases(cases, checkTarget);
}

TEST_F(Readiness, OfALogicalUnit)
{
    using enum LunReadiness;
    const auto debug = [](const std::string& text) { return "Debug: CheckLunReady: " + text + "\n"; };
    const auto info = [](const std::string& text) { return "Info: CheckLunReady: " + text + "\n"; };
    const std::string passed = info("LUN 7 passed CheckLunReady test...");
    const auto failed = [&](const std::string& status) {
        return info("Lun 7 failed Test Unit Ready " + status) +
               info("will NOT add LUN 7 to target (CheckLunReady failed, non-SCSI check-condition)...");
    };
    const auto exhausted = [&](const std::string& key) {
        return info("SCSI check (retries exhausted) - Sense key:  " + key) +
               info("will NOT add LUN 7 to target (CheckLunReady failed, SCSI check-condition)...");
    };
    const std::vector<Case<LunReadiness>> cases{
        {0, {}, ready, 1, 0, "", passed},
        {0x20000079,
         {},
         refused,
         10,
         10,
         debug("Driver status (0x20000079) (Unknown error): Retrying TUR (Zzz)..."),
         failed("(0x20000079) (Unknown error)")},
        {0x2000007B,
         {},
         refused,
         10,
         10,
         debug("Driver status (0x2000007b) (Unknown error): Retrying TUR (Zzz)..."),
         failed("(0x2000007b) (Unknown error)")},
        {0x2000007C,
         {},
         refused,
         10,
         10,
         debug("Driver status (0x2000007c) (Unknown error): Retrying TUR (Zzz)..."),
         failed("(0x2000007c) (Unknown error)")},
        {busy,
         {},
         refused,
         10,
         10,
         debug("Driver status [Device Busy]: Retrying TUR (Zzz)..."),
         failed("(0x20000067) (Device busy)")},
        {reservation, {}, ready, 1, 0, info("SCSI Reservation: Existence...Ok."), passed},
        {checkCondition,
         {6, 0x3A},
         refused,
         10,
         0,
         debug("SCSI check [Attention]: Retrying TUR (Zzz)..."),
         exhausted("0x6, asc:  0x3a, ascq:  0x0")},
        {checkCondition,
         {2, 4, 3},
         passivePath,
         1,
         0,
         debug("SCSI check [LUN not ready, cause not reportable]"),
         passed},
        {checkCondition,
         {5, 4, 3},
         passivePath,
         1,
         0,
         debug("SCSI check [LUN not ready, cause not reportable]: Ok?"),
         passed},
        {checkCondition,
         {5, 0x25},
         refused,
         1,
         0,
         debug("SCSI check [LUN not supported]: Existence...Ok."),
         exhausted("0x5, asc:  0x25, ascq:  0x0")},
        {checkCondition, {5, 0x25, 1}, refused, 1, 0, "", exhausted("0x5, asc:  0x25, ascq:  0x1")},
        {checkCondition,
         {},
         refused,
         1,
         0,
         info("SCSI check with invalid sense data (0x00): Ignoring..."),
         exhausted("0x0, asc:  0x0, ascq:  0x0")},
        {checkCondition, {0, 0, 1}, refused, 1, 0, "", exhausted("0x0, asc:  0x0, ascq:  0x1")},
        {checkCondition,
         {2, 0x3A},
         ready,
         1,
         0,
         "Info: CheckTargetReady: SCSI check Media Not Present: Ignoring...\n",
         passed},
        {checkCondition, {2, 0x20}, refused, 1, 0, "", exhausted("0x2, asc:  0x20, ascq:  0x0")},
        {invalidParameter, {}, refused, 1, 0, "", failed("(0x20000064) (Invalid parameter)")},
    };
    expectCases(cases, [] { return CheckLunReady(device(), device().targets.at(0), 7); });
    EXPECT_EQ(fabric::calls().at(0).lun, 7);
}

TEST_F(Readiness, ATargetThatDeniesAccessIsTriedOnLunsUpTo256)
{
    const std::string denied = "Debug: CheckTargetReady: SCSI check [Access Denied]: Retrying TUR";
    answerWith(checkCondition, {2, 0x20}, 11);
    EXPECT_EQ(logOf([] { EXPECT_TRUE(checkTarget()); }),
              repeated(denied + "\n", 10) + denied + " on different LUN\n" + denied + "\n");
    EXPECT_EQ(fabric::calls().at(9).lun, 0);
    EXPECT_EQ(fabric::calls().at(10).lun, 1);

    answerWith(checkCondition, {2, 0x20});
    EXPECT_THAT(
        logOf([] { EXPECT_FALSE(checkTarget()); }),
        testing::EndsWith(
            denied +
            "\nInfo: CheckTargetReady: SCSI check (retries exhausted) - Sense key:  0x2, asc:  0x20, ascq:  0x0\n"));
    ASSERT_EQ(fabric::calls().size(), 2570U);
    EXPECT_EQ(fabric::calls().back().lun, 256);
    EXPECT_EQ(pausedSeconds(), 0U);
}

} // namespace

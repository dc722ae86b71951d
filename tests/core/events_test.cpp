/*
 * Drives the event poll, the port check and the port refresh against a simulated fabric, and holds
 * their log text, notifications and stored device state to expected values. In the tables, a row
 * scans first, then overwrites the device's event word, and only then makes the call, so the scan
 * cannot disturb the starting values. Log capture surrounds the call, and the notifications are
 * taken after it. Where a row changes the port itself, it does so after the scan, so that the
 * stored and the current state can differ.
 */
#include "core/events.h"

#include "core_fixture.h"

#include <optional>

namespace {

using testing::IsEmpty;

using Events = CoreTest;

// The rows fix the bits: code 1 gives 0x0004, code 2 gives 0x0008, code 3 gives 0x1001, and codes
// 5 and 6 both give 0x0010. Link Up takes back an earlier Link Down, so {3, 2} ends at 0x0008 but
// still asks for a rebuild. Link Down leaves the batch's earlier bits in place, so {2, 1, 3} ends
// at 0x0008 | 0x0004 | 0x1001 = 0x100D.
TEST_F(Events, ABatchReplacesTheEventWord)
{
    // A rebuild cuts the event word to its link bits, and the batch that comes again after it is no news.
    const struct {
        std::uint32_t before;
        std::uint32_t lastBatch;
        std::vector<std::uint32_t> codes;
        Texts names;
        // Empty when nothing is sent. Otherwise it is the new word in hex, with 0x8000 added where
        // the word lacks 0x1001, so 0x0004 goes out as 8004. An unchanged word is sent again only
        // for Link Down.
        std::string notified;
        std::uint32_t after;
        bool rebuild;
        // True when the low byte of the batch differs from lastBatch: Link Up after a lastBatch of
        // 0x0001 gives 0x08, so the rescans go back to 0.
        bool news;
    } cases[] = {
        {0x0000, 0x0004, {1}, {"Lip Occurred"}, "8004", 0x0004, false, false},
        {0x1001, 0x0001, {2}, {"Link Up"}, "8008", 0x0008, false, true},
        {0x0008, 0x0008, {2}, {"Link Up"}, "", 0x0008, false, false},
        {0x0004, 0x0004, {3}, {"Link Down"}, "1001", 0x1001, true, true},
        {0x1001, 0x0001, {3}, {"Link Down"}, "1001", 0x1001, true, false},
        {0x0008, 0x0008, {4, 0, 7}, {"Lip Reset Occurred", "**Unknown**", "**Unknown**"}, "", 0x0008, false, false},
        {0x0000, 0x0000, {5}, {"SCR Update"}, "8010", 0x0010, true, true},
        {0x0010, 0x0010, {6}, {"Device Update"}, "", 0x0010, true, false},
        {0x0000, 0x0008, {3, 2}, {"Link Down", "Link Up"}, "8008", 0x0008, true, false},
        {0x0000, 0x0001, {2, 1, 3}, {"Link Up", "Lip Occurred", "Link Down"}, "100d", 0x100D, true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        fabric::Fabric fabric{.ports = {makePort(1), makePort(2), makePort(3)}};
        // Devices 0 and 2 have no events and must add nothing to the log, which is compared whole.
        fabric.ports[1].events = row.codes;
        scan(fabric);
        device(1).state = row.before;
        device(1).history.lastBatch = row.lastBatch;
        // Starting at the limit makes a reset to 0 visible and shows that a repeated batch leaves
        // the count alone.
        device(1).history.rescans = AdapterHistory::rescanLimit;

        std::string log = "Debug: CoreHandleAEN: Device [1] has (" + std::to_string(row.codes.size()) + ") events\n";
        for (std::size_t i = 0; i < row.names.size(); ++i) {
            log += "Info: CoreHandleAEN: Device[1].Event[" + std::to_string(i) + "]: (" + row.names[i] + ")\n";
        }
        Texts notifications;
        if (!row.notified.empty()) {
            log += "Debug: CoreHandleAEN: Notification status Device[1] = [" + row.notified + "]\n";
            notifications = {"1: state " + row.notified};
        }
        log += row.rebuild ? "Info: CoreHandleAEN: Flagging rebuilding of CoreDB...\n" : "";

        EXPECT_EQ(logOf([&] { EXPECT_EQ(CoreHandleAEN(), row.rebuild); }), log);
        EXPECT_EQ(takeNotifications(), notifications);
        EXPECT_EQ(device(1).state, row.after);
        EXPECT_EQ(device(1).history.rescans, row.news ? 0 : AdapterHistory::rescanLimit);
        EXPECT_EQ(device(1).history.lastBatch, row.after & 0x00FF) << "a batch that sets no bit is none";
    }
}

TEST_F(Events, AnAdapterThatCannotBeAskedOrLiesDoesNoHarm)
{
    // The second script names no port, and its count shows up on device 2, the one device that is
    // neither skipped nor busy.
    fabric::Fabric fabric{
        .ports = {makePort(1), makePort(2), makePort(3)},
        .scripts = {{.call = "KVGetAen", .port = 1, .status = busy}, {.call = "KVGetAen", .count = 1000}}};
    fabric.ports[0].asyncEvents = false;
    scan(fabric);
    const std::string log = logOf([] { EXPECT_FALSE(CoreHandleAEN()); });
    EXPECT_THAT(
        log, testing::StartsWith("Debug: CoreHandleAEN: Skipping Device [0] (AEN Unsupported)\n"
                                 "Info: KVGetAen: Unable to complete query on device[1]: (0x20000067) (Device busy)\n"
                                 "Debug: CoreHandleAEN: Device [2] has (1000) events\n"));
    // Of the 1000 events claimed, the last one named has index 63, so the walk over the codes
    // stops after 64.
    EXPECT_THAT(log, testing::EndsWith("Device[2].Event[63]: (**Unknown**)\n"));

    fabric::addScript({.call = "KVGetHbaDevicePortProperty", .port = 1, .status = busy});
    EXPECT_EQ(logOf([] { EXPECT_FALSE(CoreHandlePortStateChange()); }),
              "Error: CoreHandlePortStateChange: Cannot retrieve port status for device (1)\n");
    EXPECT_THAT(takeNotifications(), IsEmpty());
}

// State 3 sets 0x1001, state 1 clears it and state 2 leaves it. The bit 0x1000 is sent only if the
// word already held it: 0x0008 at state 3 is sent as 0009 but stored as 0x1009.
TEST_F(Events, ThePortCheck)
{
    // The rebuild asked for follows the port's state at the scan, and the notification the event word.
    const struct {
        std::uint32_t before;
        std::uint8_t scanned;
        std::uint8_t portState;
        std::string notified;
        std::uint32_t after;
        // Also true when the port has not moved but state 1 clears a link bit: 0x1011 becomes
        // 0x0010 with the port at 1 both times.
        bool rebuild;
    } cases[] = {
        {0x0008, 1, 1, "", 0x0008, false},     {0x0008, 1, 3, "0009", 0x1009, true},
        {0x1001, 1, 3, "1001", 0x1001, true},  {0x1001, 3, 3, "1001", 0x1001, false},
        {0x0000, 3, 3, "0001", 0x1001, false}, {0x0008, 3, 1, "", 0x0008, true},
        {0x1001, 1, 2, "", 0x1001, false},     {0x1011, 1, 1, "0010", 0x0010, true},
        {0x0001, 1, 1, "", 0x0000, true},      {0x0000, 2, 1, "", 0x0000, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        fabric::Port port = makePort(1);
        port.state = row.scanned;
        scan({.ports = {port}});
        device().state = row.before;
        fabric::change([&](fabric::Fabric& fabric) { fabric.ports[0].state = row.portState; });

        const bool notified = !row.notified.empty();
        EXPECT_EQ(logOf([&] { EXPECT_EQ(CoreHandlePortStateChange(), row.rebuild); }),
                  (notified
                       ? "Debug: CoreHandlePortStateChange: Device (0) - Notification status [" + row.notified + "]\n"
                       : "") +
                      (row.rebuild ? "Info: CoreHandlePortStateChange: Rebuilding CoreDB...\n" : ""));
        EXPECT_EQ(takeNotifications(), notified ? Texts{"0: state " + row.notified} : Texts{});
        EXPECT_EQ(device().state, row.after);
        EXPECT_EQ(device().portProperty.portState, KVPortState{row.scanned}) << "the check has a block of its own";
    }
}

TEST_F(Events, ARequestRewritesTheLinkBitsOnlyFromAReadThatFindsTheLink)
{
    constexpr std::optional<std::uint8_t> unread;
    const struct {
        std::uint32_t before;
        // Bits outside 0x1001 are dropped in each row, even when the read fails, so 0x1019 becomes
        // 0x1001. State 2 and a failed read keep the link bits.
        std::uint32_t after;
        std::optional<std::uint8_t> portState;
        bool linkChanged; ///< so the next poll owes an alert and a rebuild, and the rescans start over
    } cases[] = {
        {0x1001, 0x1001, 2, false},      {0x1019, 0x1001, 2, false},      {0x0008, 0x0000, 2, false},
        {0x1001, 0x1001, unread, false}, {0x0010, 0x0000, unread, false}, {0x1001, 0x1001, 3, false},
        {0x0008, 0x1001, 3, true},       {0x1001, 0x0000, 1, true},       {0x0018, 0x0000, 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        scan({.ports = {makePort(1)}});
        device().state = row.before;
        device().history.rescans = AdapterHistory::rescanLimit;
        fabric::change([&row](fabric::Fabric& fabric) {
            // For a failed read the port is left at 1, which would clear 0x1001 if it were
            // believed. The unread row that keeps 0x1001 shows that it is not.
            fabric.ports[0].state = row.portState.value_or(1);
            if (!row.portState) {
                fabric.scripts.push_back({.call = "KVGetHbaDevicePortProperty", .status = busy});
            }
        });

        EXPECT_EQ(CoreRefreshPort(device()), row.portState.has_value());
        EXPECT_EQ(device().state, row.after);
        EXPECT_EQ(device().alertOwed, row.linkChanged);
        EXPECT_EQ(device().rebuildOwed, row.linkChanged);
        EXPECT_EQ(device().history.rescans, row.linkChanged ? 0 : AdapterHistory::rescanLimit);
        EXPECT_THAT(takeNotifications(), IsEmpty()) << "the next poll tells";
    }
}

} // namespace

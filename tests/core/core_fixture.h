// The fixture of tests that call the inventory core directly.
#pragma once

#include "core/coredb.h"
#include "support/sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using Texts = std::vector<std::string>;

// Statuses of the device library, written out so that a wrong constant in the provider shows.
inline constexpr std::uint32_t checkCondition = 0x20000040;
inline constexpr std::uint32_t reservation = 0x20000045;
inline constexpr std::uint32_t invalidParameter = 0x20000064;
inline constexpr std::uint32_t busy = 0x20000067;
inline constexpr std::uint32_t bufferTooSmall = 0x20000072;

inline constexpr const char* testUnitReady = "KVSendScsiPassThruFC/TestUnitReady";

/// Node 5000AABB000000n0, port 5000AABB000000n1 and port ID 010n00, with a disk of 1 GiB as LUN 0.
fabric::Target makeTarget(std::uint32_t n);

/// Node 200000AABBCCDD0n, port 210000AABBCCDD0n and port ID 020n00.
fabric::Port makePort(std::uint32_t n, std::vector<fabric::Target> targets = {});

/// The lines of `text` that hold `word`, each with its line feed.
std::string linesWith(const std::string& text, std::string_view word);

std::string repeated(const std::string& text, int times);

/// The core is started, but has no polling thread. At the end nothing may be left open.
class CoreTest : public testing::Test {
protected:
    explicit CoreTest(std::string_view settings = "");
    ~CoreTest() override;

    /// Replaces the fabric and the inventory, starts a new record of calls, and gives what the scan logged.
    std::string scan(fabric::Fabric fabric);

    /// What `action` logs. Its pauses end at once, and add up in pausedSeconds.
    std::string logOf(const std::function<void()>& action);
    std::uint32_t pausedSeconds() const { return m_pausedSeconds; }

    static CoreDevice& device(std::size_t index = 0);

    /// The notifications since the last call: "0: state 8008", "0: rebuilt" or "0: path ...", after the instance.
    static Texts takeNotifications();

    /// `watch` sees each notification, in the form above, as it is made and on the thread that makes it.
    static void watchNotifications(std::function<void(const std::string&)> watch);

private:
    support::Sandbox m_sandbox;
    std::uint32_t m_pausedSeconds = 0;
};

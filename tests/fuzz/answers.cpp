#include "answers.h"

#include "devlib/vnkvx.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {
namespace {

Answers* g_answers = nullptr;

/// The fuzzer closes standard error, which the libraries write to as they please, once this has been made: findings
/// go where its own reports go.
const int g_findings = dup(STDERR_FILENO);

} // namespace

void fail(const std::string& reason)
{
    const std::string line = "FINDING: " + reason + "\n";
    [[maybe_unused]] const auto written = write(g_findings, line.data(), line.size());
    std::abort();
}

std::uint32_t Handles::open()
{
    m_open.insert(++m_last);
    return m_last;
}

void Handles::check(std::uint32_t handle) const
{
    if (!m_open.contains(handle)) {
        fail("a library was given a handle that is not open");
    }
}

void Handles::close(std::uint32_t handle)
{
    check(handle);
    m_open.erase(handle);
}

Answers::Answers(const std::uint8_t* data, std::size_t size) : m_input(data, size)
{
    g_answers = this;
}

Answers::~Answers()
{
    g_answers = nullptr;
}

Answers& answers()
{
    if (g_answers == nullptr) {
        fail("a library was called after the stop");
    }
    return *g_answers;
}

std::string Answers::bytes(std::size_t longest)
{
    return m_input.ConsumeBytesAsString(m_input.ConsumeIntegralInRange<std::size_t>(0, longest));
}

std::uint32_t Answers::count()
{
    return oneIn(24) ? m_input.ConsumeIntegralInRange<std::uint32_t>(1 << 20, UINT32_MAX) : oneOf({1U, 0U, 2U, 3U});
}

std::uint32_t Answers::status()
{
    if (--m_callsLeft < 0) {
        return unheardOf;
    }
    if (!oneIn(12)) {
        return KV_OK;
    }
    return oneOf({unheardOf, KV_SCSI_CHECK_CONDITION, KV_SCSI_RESERVATION, KV_DEVICE_BUSY, KV_NO_MORE_ADAPTERS,
                  KV_ADAPTER_NOT_SUPPORTED, KV_BUFFER_TOO_SMALL, KV_CAPACITY_USABLE_1, KV_CAPACITY_USABLE_2,
                  KV_LUN_LIST_USABLE, KV_DRIVER_STATUS_1, KV_DRIVER_STATUS_2, KV_DRIVER_STATUS_3});
}

KVRemotePort Answers::remotePort()
{
    const auto number = m_input.ConsumeIntegralInRange<std::uint8_t>(1, 3);
    KVRemotePort port{{0x50, 0, 0xAA, 0xBB, 0, 0, 0, 0}, {0x50, 0, 0xAA, 0xBB, 0, 0, 0, number}, {1, 4, number}};
    spoil(port);
    return port;
}

void Answers::fill(void* buffer, std::size_t size, std::string_view start)
{
    if (size > 0) {
        std::memset(buffer, 0, size);
        start.copy(static_cast<char*>(buffer), size);
        spoil(buffer, size);
    }
}

void Answers::spoil(void* buffer, std::size_t size)
{
    const std::span whole(static_cast<char*>(buffer), size);
    while (oneIn(6)) {
        const auto rest = whole.subspan(m_input.ConsumeIntegralInRange<std::size_t>(0, size - 1));
        if (oneIn(4)) {
            // Leaves texts without an end.
            std::ranges::fill(rest, m_input.ConsumeIntegral<char>());
        } else {
            bytes(16).copy(rest.data(), rest.size());
        }
    }
}

} // namespace fuzz

// The fuzzer's input, as the libraries draw on it.
//
// An input that has run out gives a small healthy host, and every choice leans that way, so even a short input gets
// far. Only one thread draws at a time, in an order that the input alone decides: a finding can be run again.
#pragma once

#include "devlib/blocks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

/// A status that nothing retries.
inline constexpr std::uint32_t unheardOf = 0xDEADBEEF;

/// Ends the run as a finding.
[[noreturn]] void fail(const std::string& reason);

/// What a library has handed out and not got back.
class Handles {
public:
    std::uint32_t open();
    void check(std::uint32_t handle) const;
    void close(std::uint32_t handle);
    bool anyOpen() const { return !m_open.empty(); }

private:
    std::set<std::uint32_t> m_open;
    std::uint32_t m_last = 0;
};

class Answers {
public:
    /// Is what answers() gives for as long as it lives.
    Answers(const std::uint8_t* data, std::size_t size);
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    ~Answers();

    /// About once in that many times.
    bool oneIn(std::uint8_t times) { return m_input.ConsumeIntegralInRange<std::uint8_t>(1, times) == times; }

    template <class Value>
    Value oneOf(std::initializer_list<Value> values)
    {
        return values.begin()[m_input.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1)];
    }

    std::string bytes(std::size_t longest);

    /// A few entries or, now and then, far more than any buffer holds. Counts in between would only be slow.
    std::uint32_t count();

    /// Success, mostly. Once the allowance of calls is used up, never: that bounds the work of an input.
    std::uint32_t status();
    void allowCalls(int calls) { m_callsLeft = calls; }

    /// One of a few ports, so that what the calls say about it fits together.
    KVRemotePort remotePort();

    /// Writes the whole buffer, as a library may: `start`, then zeros. Then it now and then spoils parts of it.
    void fill(void* buffer, std::size_t size, std::string_view start = {});

    template <class Block>
    void spoil(Block& block)
    {
        spoil(&block, sizeof block);
    }
    void spoil(void* buffer, std::size_t size);

    Handles adapters;
    Handles hbaApiAdapters;
    Handles switchConnections;
    std::set<std::uint32_t> adaptersWithEvents;
    bool hbaApiLoaded = false;
    int hbaApiLoads = 0; // that reached the vendor library

private:
    FuzzedDataProvider m_input;
    int m_callsLeft = 0;
};

Answers& answers();

/// Writes the three settings files and the switch's secret into the current directory. No path in them holds a slash.
void writeSettings();

inline std::string bigEndian(std::uint32_t number)
{
    return {static_cast<char>(number >> 24), static_cast<char>(number >> 16), static_cast<char>(number >> 8),
            static_cast<char>(number)};
}

} // namespace fuzz

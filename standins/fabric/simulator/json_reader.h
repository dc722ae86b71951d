// Fills structs from JSON: a `read` for each kind of value, and readObject with a table of keys for each struct.
#pragma once

#include "simulator/json_node.h"

#include <algorithm>
#include <concepts>
#include <functional>
#include <limits>

namespace fabric {

/// Specialised for each struct and enum by whoever reads it.
template <class Value>
void read(const JsonNode& node, Value& value)
{
    static_assert(std::unsigned_integral<Value>);
    value = static_cast<Value>(node.number(std::numeric_limits<Value>::max()));
}

template <>
inline void read(const JsonNode& node, bool& value)
{
    value = node.boolean();
}

template <>
inline void read(const JsonNode& node, std::string& value)
{
    value = node.text();
}

/// Bytes, unlike other lists, are written as one hexadecimal text.
inline void read(const JsonNode& node, Bytes& value)
{
    value = node.hexBytes();
}

template <class Value>
void read(const JsonNode& node, std::optional<Value>& value)
{
    read(node, value.emplace());
}

template <class Value>
void read(const JsonNode& node, std::vector<Value>& values)
{
    values.clear();
    for (const JsonNode& element : node.elements()) {
        read(element, values.emplace_back());
    }
}

/// A shorter list leaves the rest as it is.
template <class Value, std::size_t size>
void read(const JsonNode& node, std::array<Value, size>& values)
{
    const auto elements = node.elements();
    if (elements.size() > size) {
        node.fail("expected at most " + std::to_string(size) + " numbers");
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        read(elements[i], values[i]);
    }
}

template <class Enum>
Enum readChoice(const JsonNode& node, std::initializer_list<std::pair<std::string_view, Enum>> choices)
{
    std::string expected = "expected one of:";
    for (const auto& [name, value] : choices) {
        if (node.text() == name) {
            return value;
        }
        expected.append(" ").append(name);
    }
    node.fail(expected);
}

struct Key {
    std::string_view name;
    std::function<void(const JsonNode&)> read;
    bool required = false;
};

template <class Value>
Key key(std::string_view name, Value& value)
{
    return {name, [&value](const JsonNode& node) { read(node, value); }};
}

/// A number that is written as a text of two hexadecimal digits for each byte.
template <class Number>
Key hexKey(std::string_view name, Number& value, std::size_t byteCount = sizeof(Number))
{
    return {name,
            [&value, byteCount](const JsonNode& node) { value = static_cast<Number>(node.hexNumber(byteCount)); }};
}

template <class Number>
Key hexKey(std::string_view name, std::optional<Number>& value)
{
    return {name, [&value](const JsonNode& node) { value = static_cast<Number>(node.hexNumber(sizeof(Number))); }};
}

inline Key required(Key key)
{
    key.required = true;
    return key;
}

inline void readObject(const JsonNode& node, std::initializer_list<Key> keys)
{
    const auto members = node.members();
    for (const auto& [name, member] : members) {
        const auto* known = std::ranges::find(keys, name, &Key::name);
        if (known == keys.end()) {
            member.fail("unknown key");
        }
        known->read(member);
    }
    for (const Key& wanted : keys) {
        const auto isWanted = [&](const auto& member) { return member.first == wanted.name; };
        if (wanted.required && std::ranges::none_of(members, isWanted)) {
            node.fail('"' + std::string(wanted.name) + "\" is missing");
        }
    }
}

} // namespace fabric

// JSON values that know their place in the document, so that a mistake can be reported with it.
#pragma once

#include "fabric/model.h"

#include <nlohmann/json.hpp>

namespace fabric {

using Json = nlohmann::ordered_json;

/// Each accessor throws std::invalid_argument if the value is not of its kind.
class JsonNode {
public:
    JsonNode(const Json& value, std::string place) : m_value(&value), m_place(std::move(place)) {}

    [[noreturn]] void fail(const std::string& what) const;

    bool isText() const { return m_value->is_string(); }
    bool boolean() const;
    std::uint64_t number(std::uint64_t highest) const;
    /// One byte for each character, U+0000 to U+00FF.
    std::string text() const;
    Bytes hexBytes() const;
    std::uint64_t hexNumber(std::size_t byteCount) const;
    std::vector<JsonNode> elements() const;
    std::vector<std::pair<std::string, JsonNode>> members() const;

private:
    const Json* m_value;
    std::string m_place;
};

} // namespace fabric

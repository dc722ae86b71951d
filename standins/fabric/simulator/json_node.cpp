/*
 * Turns parsed JSON values into C++ ones, checking kind and range, and throws with the place of
 * the mistake. elements() and members() hand out child nodes whose place extends their parent's,
 * as in "ports[0].targets[2].portWWN". Nodes only point into the document, so it has to outlive
 * them. The hexadecimal accessors build on text(), and hexNumber() on hexBytes().
 */
#include "simulator/json_node.h"

#include "simulator/bytes.h"

#include <charconv>
#include <stdexcept>

namespace fabric {

void JsonNode::fail(const std::string& what) const
{
    throw std::invalid_argument(m_place.empty() ? what : m_place + ": " + what);
}

bool JsonNode::boolean() const
{
    if (!m_value->is_boolean()) {
        fail("expected true or false");
    }
    return m_value->get<bool>();
}

std::uint64_t JsonNode::number(std::uint64_t highest) const
{
    // The kind is tested first: a negative number, a fraction or even 1.0 isn't unsigned to the
    // JSON library.
    if (!m_value->is_number_unsigned() || m_value->get<std::uint64_t>() > highest) {
        fail("expected a whole number from 0 to " + std::to_string(highest));
    }
    return m_value->get<std::uint64_t>();
}

std::string JsonNode::text() const
{
    if (!isText()) {
        fail("expected a text");
    }
    // The parser has checked the UTF-8, in which U+0080 to U+00FF begin with 0xC2 or 0xC3.
    const auto& utf8 = m_value->get_ref<const std::string&>();
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead > 0xC3) {
            fail("expected no character above U+00FF");
        }
        // For U+00E9, the bytes C3 A9, this is 0x30C0 | 0x29 = 0x30E9, of which the cast keeps E9.
        // The ++i steps over the second byte.
        bytes += static_cast<char>(lead < 0x80 ? lead : lead << 6 | (utf8[++i] & 0x3F));
    }
    return bytes;
}

Bytes JsonNode::hexBytes() const
{
    const std::string digits = text();
    if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
        fail("expected pairs of hexadecimal digits");
    }
    Bytes bytes(digits.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The result needs no check, as only digits in pairs get this far. An empty text gives no
        // bytes.
        std::from_chars(digits.data() + 2 * i, digits.data() + 2 * i + 2, bytes[i], 16);
    }
    return bytes;
}

std::uint64_t JsonNode::hexNumber(std::size_t byteCount) const
{
    // The length is exact, so leading zeros have to be written: 3 bytes take "0000ef", not "ef".
    if (!isText() || text().size() != 2 * byteCount) {
        fail("expected a text of " + std::to_string(2 * byteCount) + " hexadecimal digits");
    }
    return readBigEndian(hexBytes().data(), 0, byteCount);
}

std::vector<JsonNode> JsonNode::elements() const
{
    if (!m_value->is_array()) {
        fail("expected a list");
    }
    std::vector<JsonNode> nodes;
    for (const Json& element : *m_value) {
        // The size before the node is added is the element's index.
        nodes.emplace_back(element, m_place + '[' + std::to_string(nodes.size()) + ']');
    }
    return nodes;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::members() const
{
    if (!m_value->is_object()) {
        fail("expected an object");
    }
    std::vector<std::pair<std::string, JsonNode>> nodes;
    for (const auto& [key, value] : m_value->get_ref<const Json::object_t&>()) {
        nodes.emplace_back(key, JsonNode(value, m_place.empty() ? key : m_place + '.' + key));
    }
    return nodes;
}

} // namespace fabric

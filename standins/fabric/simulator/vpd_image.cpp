// The VPD format of the PCI Local Bus standard.
#include "fabric/model.h"

#include <numeric>

namespace fabric {
namespace {

constexpr char identifierTag = '\x82';
constexpr char readOnlyTag = '\x90';
constexpr char writableTag = '\x91';
constexpr char endTag = '\x78';

std::string resource(char tag, std::string_view data)
{
    return std::string{tag, static_cast<char>(data.size()), static_cast<char>(data.size() >> 8)}.append(data);
}

std::string field(const std::string& keyword, const std::string& value)
{
    return keyword + static_cast<char>(value.size()) + value;
}

} // namespace

Bytes vpdImage(std::string_view id, const VpdKeywords& keywords)
{
    std::string readOnly;
    std::string writable;
    for (const auto& [keyword, value] : keywords) {
        (keyword.starts_with('Y') ? writable : readOnly) += field(keyword, value);
    }

    // RV closes the read-only area with a byte that brings the sum so far to zero.
    std::string image = resource(identifierTag, id) + resource(readOnlyTag, readOnly + field("RV", {'\0'}));
    image.back() = static_cast<char>(-std::accumulate(image.begin(), image.end(), 0));

    if (!writable.empty()) {
        image += resource(writableTag, writable);
    }
    image += endTag;
    return {image.begin(), image.end()};
}

} // namespace fabric

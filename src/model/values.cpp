/*
 * Turns device bytes and identifiers into text for the object model, hands out shared property
 * names, and reads string properties back from instances. The name table is the state kept between
 * calls, guarded by its own mutex.
 */
#include "model/values.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Pegasus {

String deviceText(std::string_view bytes)
{
    std::string utf8;
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x80) {
            // Two UTF-8 bytes cover 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            const bool printable = byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
            utf8 += printable ? character : '?';
        }
    }
    // A zero byte has become "?" by now, so c_str() cuts nothing off.
    return utf8.c_str();
}

String identifierText(Bytes identifier)
{
    return HexText(identifier, HexStyle::key).c_str();
}

const CIMName& propertyName(const char* text)
{
    // Names are added, never removed, so a reference stays good; the polling thread builds alerts too.
    static std::mutex lock;
    static std::map<std::string, CIMName, std::less<>> names;
    const std::lock_guard guard(lock);
    const std::string_view key(text);
    auto found = names.find(key);
    if (found == names.end()) {
        found = names.emplace(key, CIMName(text)).first;
    }
    return found->second;
}

String getStringProperty(const CIMInstance& instance, const CIMName& name)
{
    String text;
    if (const Uint32 index = instance.findProperty(name); index != PEG_NOT_FOUND) {
        const CIMValue value = instance.getProperty(index).getValue();
        // get() throws on a value of another type, so the type is checked first.
        if (value.getType() == CIMTYPE_STRING && !value.isArray()) {
            value.get(text);
        }
    }
    return text;
}

} // namespace Pegasus

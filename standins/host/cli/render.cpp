#include "cli/render.h"

#include "cim_server/text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMProperty.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <map>

using namespace Pegasus;

namespace standin {
namespace {

using Json = nlohmann::ordered_json;

/// Unlike toStd, keeps what follows a U+0000.
std::string wholeText(const String& text)
{
    std::string result = toStd(text);
    for (Uint32 nul = text.find(0, 0); nul != PEG_NOT_FOUND; nul = text.find(nul + 1, 0)) {
        result += '\0' + toStd(text.subString(nul + 1));
    }
    return result;
}

template <class T>
T valueAs(const CIMValue& value)
{
    T result{};
    value.get(result);
    return result;
}

template <class T, class Convert>
Json arrayToJson(const CIMValue& value, Convert convert)
{
    const auto items = valueAs<Array<T>>(value);
    Json array = Json::array();
    for (Uint32 i = 0; i < items.size(); ++i) {
        array.push_back(convert(items[i]));
    }
    return array;
}

Json valueToJson(const CIMValue& value)
{
    if (value.isNull()) {
        return nullptr;
    }
    switch (value.getType()) {
    case CIMTYPE_BOOLEAN:
        return valueAs<Boolean>(value);
    case CIMTYPE_UINT16:
        return value.isArray() ? arrayToJson<Uint16>(value, std::identity{}) : Json(valueAs<Uint16>(value));
    case CIMTYPE_UINT32:
        return valueAs<Uint32>(value);
    case CIMTYPE_UINT64:
        return valueAs<Uint64>(value);
    default:
        return value.isArray() ? arrayToJson<String>(value, wholeText) : Json(wholeText(value.toString()));
    }
}

std::string mofString(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return '"' + printable(escaped) + '"';
}

/// MOF has the same kinds of literal as JSON, and spells them otherwise.
std::string mofLiteral(const Json& value)
{
    if (value.is_null()) {
        return "NULL";
    }
    if (value.is_boolean()) {
        return value ? "TRUE" : "FALSE";
    }
    if (value.is_array()) {
        std::string items;
        for (const Json& item : value) {
            items += (items.empty() ? "" : ", ") + mofLiteral(item);
        }
        return '{' + items + '}';
    }
    return value.is_string() ? mofString(value.get<std::string>()) : value.dump();
}

} // namespace

std::string printable(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (const auto byte = static_cast<unsigned char>(c); byte < ' ' || byte == 0x7F) {
            std::array<char, sizeof "\\x0000"> escape{};
            std::snprintf(escape.data(), escape.size(), "\\x%04X", byte);
            result += escape.data();
        } else {
            result += c;
        }
    }
    return result;
}

std::string describe(const CIMException& error)
{
    static const std::map<CIMStatusCode, std::string> names{
        {CIM_ERR_FAILED, "CIM_ERR_FAILED"},
        {CIM_ERR_INVALID_NAMESPACE, "CIM_ERR_INVALID_NAMESPACE"},
        {CIM_ERR_INVALID_PARAMETER, "CIM_ERR_INVALID_PARAMETER"},
        {CIM_ERR_INVALID_CLASS, "CIM_ERR_INVALID_CLASS"},
        {CIM_ERR_NOT_FOUND, "CIM_ERR_NOT_FOUND"},
        {CIM_ERR_NOT_SUPPORTED, "CIM_ERR_NOT_SUPPORTED"},
    };
    const std::string message = printable(wholeText(error.getMessage()));
    return names.at(error.getCode()) + (message.empty() ? "" : ": " + message);
}

std::string toText(const CIMInstance& instance)
{
    std::string text = "// " + toText(instance.getPath()) + "instance of " + toStd(instance.getClassName()) + " {\n";
    for (Uint32 i = 0; i < instance.getPropertyCount(); ++i) {
        const CIMConstProperty property = instance.getProperty(i);
        text += "    " + toStd(property.getName()) + " = " + mofLiteral(valueToJson(property.getValue())) + ";\n";
    }
    return text + "};\n\n";
}

std::string toText(const CIMObjectPath& path)
{
    return printable(wholeText(path.toString())) + '\n';
}

std::string toJson(const CIMInstance& instance)
{
    Json item{{"path", wholeText(instance.getPath().toString())}, {"properties", Json::object()}};
    Json& properties = item["properties"];
    for (Uint32 i = 0; i < instance.getPropertyCount(); ++i) {
        const CIMConstProperty property = instance.getProperty(i);
        properties[toStd(property.getName())] = valueToJson(property.getValue());
    }
    return item.dump();
}

std::string toJson(const CIMObjectPath& path)
{
    return Json{{"path", wholeText(path.toString())}}.dump();
}

} // namespace standin

#include "core/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

std::string FormatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);

    std::string text(std::max(length, 0), '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string HexText(Bytes bytes, HexStyle style)
{
    const char* digits = style == HexStyle::key ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (style == HexStyle::dashed && !text.empty()) {
            text += '-';
        }
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string FieldText(std::span<const char> field)
{
    return {field.begin(), std::ranges::find(field, '\0')};
}

std::string FieldText(Bytes field)
{
    return FieldText({reinterpret_cast<const char*>(field.data()), field.size()});
}

std::vector<std::string_view> Tokens(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> tokens;
    for (auto start = text.find_first_not_of(delimiters); start != std::string_view::npos;) {
        const auto end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

std::int32_t LeadingDecimal(const std::string& text)
{
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
}

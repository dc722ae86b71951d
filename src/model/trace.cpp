/*
 * Appends text to the provider's log and masks control characters in client text. The log is
 * opened afresh for each write, so writers share no open handle. The clientText overloads for
 * names and paths make a String and leave the masking to the String overload.
 */
#include "model/trace.h"

#include "core/file.h"

namespace Pegasus {

void writeProviderLog(const char* text) noexcept
{
    if (*text == '\0') {
        return;
    }
    if (const ::File log = OpenFile("Varnel_FC_HBAProvider.log", "a")) {
        std::fputs(text, log.get());
    }
}

void writeProviderLog(const String& text) noexcept
{
    // Converting to a C string may throw, which noexcept would turn into termination.
    try {
        writeProviderLog(static_cast<const char*>(text.getCString()));
    } catch (...) {
        writeProviderLog("Exception caught\n");
    }
}

String clientText(const String& text)
{
    // The C0 and C1 controls and DEL.
    const auto isControl = [](Uint16 unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); };
    Uint32 index = 0;
    while (index < text.size() && !isControl(text[index])) {
        ++index;
    }
    if (index == text.size()) {
        return text;
    }
    // The part before the first control is copied whole, so "ab\ncd" becomes "ab?cd".
    String shown = text.subString(0, index);
    for (; index < text.size(); ++index) {
        const Char16 unit = text[index];
        shown.append(isControl(unit) ? Char16('?') : unit);
    }
    return shown;
}

String clientText(const CIMName& name)
{
    return clientText(name.getString());
}

String clientText(const CIMNamespaceName& name)
{
    return clientText(name.getString());
}

String clientText(const CIMObjectPath& path)
{
    return clientText(path.toString());
}

} // namespace Pegasus

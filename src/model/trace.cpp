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
    try {
        writeProviderLog(static_cast<const char*>(text.getCString()));
    } catch (...) {
        writeProviderLog("Exception caught\n");
    }
}

} // namespace Pegasus

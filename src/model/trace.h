// The provider's trace log.
#pragma once

#include "model/object_model.h"

namespace Pegasus {

/// Appends the text as it is, without a line end of its own. Never fails: a text that cannot be written is lost.
void writeProviderLog(const char* text) noexcept;
void writeProviderLog(const String& text) noexcept;

/// A text that came from a client, as a trace line may hold it: each control character, line ends included, becomes
/// "?", so that no client can write what looks like lines of the provider's own.
String clientText(const String& text);
String clientText(const CIMName& name);
String clientText(const CIMNamespaceName& name);
String clientText(const CIMObjectPath& path);

/// Joins the pieces into one text.
template <class... Rest>
void writeProviderLog(String first, const String& second, const Rest&... rest)
{
    first.append(second);
    (first.append(String(rest)), ...);
    writeProviderLog(first);
}

} // namespace Pegasus

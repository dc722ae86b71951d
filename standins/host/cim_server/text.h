#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/String.h>

#include <string>
#include <string_view>

namespace standin {

/// In UTF-8. Like every CString, it ends at a U+0000.
inline std::string toStd(const Pegasus::String& text)
{
    return static_cast<const char*>(text.getCString());
}

inline std::string toStd(const Pegasus::CIMName& name)
{
    return toStd(name.getString());
}

/// Throws Pegasus::Exception for bytes that are not UTF-8.
inline Pegasus::String toPegasus(std::string_view utf8)
{
    return utf8.empty() ? Pegasus::String() : Pegasus::String(utf8.data(), static_cast<Pegasus::Uint32>(utf8.size()));
}

} // namespace standin

// Answers and errors as text.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/Exception.h>

#include <string>
#include <string_view>

namespace standin {

/// Writes control characters as MOF escapes, so that a text stays on its line and cannot steer a terminal.
std::string printable(std::string_view text);

/// One line without its end: the name of the status, then the message.
std::string describe(const Pegasus::CIMException& error);

/// MOF under a comment with the path, and an empty line.
std::string toText(const Pegasus::CIMInstance& instance);
/// One line.
std::string toText(const Pegasus::CIMObjectPath& path);

/// One line of JSON without its end: an item of a batch answer.
std::string toJson(const Pegasus::CIMInstance& instance);
std::string toJson(const Pegasus::CIMObjectPath& path);

} // namespace standin

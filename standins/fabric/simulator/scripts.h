#pragma once

#include "fabric/control.h"

namespace fabric {

/// Whether `name` is `callName`, or is the function of which `callName` is one command.
bool covers(std::string_view name, std::string_view callName);

bool isCallName(std::string_view name);

/// Counts the call against the scripts that match it, and gives the one that acts on it, if any.
const Script* takeScript(std::vector<Script>& scripts, const Call& call);

} // namespace fabric

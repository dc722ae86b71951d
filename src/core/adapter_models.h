// The adapter model list, "adapters.properties": which chip an adapter has, by its PCI subsystem IDs.
#pragma once

#include "core/coredb.h"

#include <string>

/// The adapter's hardware type, such as "2422", or "Unknown". For some OEM adapters this also rewrites the record's
/// model text, so it must run only once for a record.
std::string CoreGetAdapterHWType(CoreDevice& device);

/// Gives every adapter record that does not have them yet its hardware type and model text. CIM keys depend on both,
/// so no request may see a record before this. The caller holds the core critical section.
void CoreAnnotateDevices();

/// Makes the next lookup log as the first one does.
void CoreForgetConfigImage();

// Start and stop of the core, around the life of the polling thread.
#pragma once

#include "core/processor.h"

/// Reads the settings, loads the HBA API if it is needed, prints the banner and creates the core critical section;
/// without that the process ends. False if pauses cannot be set up. OSSTerminate is due either way.
[[nodiscard]] bool OSSInitialize();

/// Only after the polling thread has ended.
void OSSTerminate();

void CoreInitialize();

/// Frees the inventory. The caller holds the core critical section.
void CoreTerminate();

/// Writes what kind of Windows this is to the core message log.
void OSSLogPlatform(const Processor& processor);

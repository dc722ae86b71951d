// Start and stop of the core, around the life of the polling thread.
#pragma once

#include "core/processor.h"

/// What the start of the core could not create.
enum class OSSStartFailure { none, criticalSection, runFlag };

/// Reads the settings, loads the HBA API if it is needed, prints the banner, and creates the core critical section and
/// the run flag, whose event ends pauses. OSSTerminate is due unless it fails, in which case it has undone the rest.
[[nodiscard]] OSSStartFailure OSSInitialize();

/// Only after the polling thread has ended.
void OSSTerminate();

void CoreInitialize();

/// Frees the inventory. The caller holds the core critical section.
void CoreTerminate();

/// Writes what kind of Windows this is to the core message log.
void OSSLogPlatform(const Processor& processor);

// Fills the inventory. Runs on the polling thread with the core critical section held, pauses included.
#pragma once

/// Opens every adapter and appends its record. Whatever fails is logged, and discovery goes on without it.
void CoreScanDevices();

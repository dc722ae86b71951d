// What the fuzzer lends the HBA API vendor library that the wrapper loads.
#pragma once

#include <ctime> // hbaapi.h relies on it

#include <hbaapi.h>
#include <vendorhbaapi.h>

/// Fills the table with the fuzzer's entry points. The fuzzer exports it, and the vendor library calls it.
extern "C" void fuzzHbaApiEntryPoints(HBA_ENTRYPOINTS* table);

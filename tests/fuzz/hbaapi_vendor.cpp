// The vendor library that the HBA API wrapper loads in the fuzzer. Its entry points are the fuzzer's own, which answer
// with the input.
#include "hbaapi_vendor.h"

HBA_STATUS HBA_RegisterLibrary(HBA_ENTRYPOINTS* functionTable)
{
    fuzzHbaApiEntryPoints(functionTable);
    return HBA_STATUS_OK;
}

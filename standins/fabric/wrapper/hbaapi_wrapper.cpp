// The SNIA Common HBA API's wrapper for Windows, where none comes with the system. It behaves as the wrapper on Linux
// was seen to: loading is not counted, the count of adapters comes before their names and opens, a handle is the
// vendor library's cut to 16 bits, and nothing is locked, so its callers make one call at a time, as they must there.
#include <windows.h>

#include <ctime> // hbaapi.h relies on it

#include <hbaapi.h>
#include <vendorhbaapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// The systems' wrappers learn their vendor libraries from a file or the registry. This one loads a single one by its
/// file name alone, which Windows' search for DLLs finds first in the program's folder, where the build puts it.
constexpr const char* vendorLibrary = VENDOR_LIBRARY;

/// A caller's handle holds the library's index above the vendor library's handle. This wrapper's one library is 0.
constexpr HBA_HANDLE vendorHandleBits = 0xFFFF;

constexpr std::size_t nameSize = 256; // with its terminator, as the SNIA Common HBA API has it

/// An adapter as a count found it. One whose name could not be read keeps the vendor library's status, and no name.
struct Adapter {
    HBA_STATUS status;
    std::string name;
};

struct State {
    bool loaded = false;      ///< From HBA_LoadLibrary to HBA_FreeLibrary, also when the vendor library failed to load.
    HMODULE module = {};      ///< The vendor library, if it loaded.
    HBA_ENTRYPOINTS vendor{}; ///< Its handlers, or none.
    std::vector<Adapter> adapters; ///< A count adds the names it has not seen before, and drops none.
};

State state;

/// Whether a count found an adapter of that name.
bool counted(const char* name)
{
    return std::ranges::any_of(state.adapters, [&](const Adapter& adapter) {
        return adapter.status == HBA_STATUS_OK && adapter.name == name;
    });
}

/// Loads the vendor library and has it fill `table`. A library without the first two handlers is refused.
HMODULE loadVendor(HBA_ENTRYPOINTS& table)
{
    HMODULE module = LoadLibraryA(vendorLibrary);
    if (module == nullptr) {
        return nullptr;
    }
    // Through void (*)(), since the compiler warns of a cast between unrelated function types.
    const auto registerLibrary = reinterpret_cast<HBARegisterLibraryFunc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "HBA_RegisterLibrary")));
    if (registerLibrary == nullptr || registerLibrary(&table) != HBA_STATUS_OK || table.GetVersionHandler == nullptr ||
        table.LoadLibraryHandler == nullptr || table.LoadLibraryHandler() != HBA_STATUS_OK) {
        table = {};
        FreeLibrary(module);
        return nullptr;
    }
    return module;
}

/// Adds the vendor library's adapter at `index` unless a count has found its name before. A name that fails is added
/// each time.
void addAdapter(HBA_UINT32 index)
{
    char name[nameSize] = {};
    const HBAGetAdapterNameFunc getName = state.vendor.GetAdapterNameHandler;
    const HBA_STATUS status = getName != nullptr ? getName(index, name) : HBA_STATUS_ERROR_NOT_SUPPORTED;
    name[nameSize - 1] = '\0'; // in case the vendor library left none
    if (status != HBA_STATUS_OK) {
        state.adapters.push_back({status, {}});
    } else if (!counted(name)) {
        state.adapters.push_back({status, name});
    }
}

/// The vendor library's answer, unless the wrapper is not loaded or the handle names another library.
template <class Handler, class... Arguments>
HBA_STATUS forward(Handler HBA_ENTRYPOINTS::*handler, HBA_HANDLE handle, Arguments... arguments)
{
    if (!state.loaded) {
        return HBA_STATUS_ERROR;
    }
    if (handle > vendorHandleBits) {
        return HBA_STATUS_ERROR_INVALID_HANDLE;
    }
    if (state.module == nullptr) {
        return HBA_STATUS_ERROR;
    }
    const Handler function = state.vendor.*handler;
    return function != nullptr ? function(handle, arguments...) : HBA_STATUS_ERROR_NOT_SUPPORTED;
}

} // namespace

HBA_UINT32 HBA_GetVersion()
{
    return HBA_LIBVERSION;
}

HBA_STATUS HBA_LoadLibrary()
{
    if (state.loaded) {
        return HBA_STATUS_ERROR;
    }
    // A load that fails still needs its free.
    state.loaded = true;
    state.module = loadVendor(state.vendor);
    return state.module != nullptr ? HBA_STATUS_OK : HBA_STATUS_ERROR;
}

HBA_STATUS HBA_FreeLibrary()
{
    if (!state.loaded) {
        return HBA_STATUS_ERROR;
    }
    if (state.module != nullptr) {
        if (state.vendor.FreeLibraryHandler != nullptr) {
            state.vendor.FreeLibraryHandler();
        }
        FreeLibrary(state.module);
    }
    state = {};
    return HBA_STATUS_OK; // whatever the vendor library answered
}

HBA_UINT32 HBA_GetNumberOfAdapters()
{
    const HBAGetNumberOfAdaptersFunc count = state.vendor.GetNumberOfAdaptersHandler;
    const HBA_UINT32 vendorCount = count != nullptr ? count() : 0;
    for (HBA_UINT32 index = 0; index < vendorCount; ++index) {
        addAdapter(index);
    }
    return static_cast<HBA_UINT32>(state.adapters.size());
}

HBA_STATUS HBA_GetAdapterName(HBA_UINT32 adapterindex, char* adaptername)
{
    if (!state.loaded) {
        return HBA_STATUS_ERROR;
    }
    if (adapterindex >= state.adapters.size()) {
        *adaptername = '\0';
        return HBA_STATUS_ERROR_ILLEGAL_INDEX;
    }
    const Adapter& adapter = state.adapters[adapterindex];
    std::memcpy(adaptername, adapter.name.c_str(), adapter.name.size() + 1);
    return adapter.status;
}

HBA_HANDLE HBA_OpenAdapter(char* adaptername)
{
    const HBAOpenAdapterFunc open = state.vendor.OpenAdapterHandler;
    return open != nullptr && counted(adaptername) ? open(adaptername) & vendorHandleBits : HBA_HANDLE_INVALID;
}

void HBA_CloseAdapter(HBA_HANDLE handle)
{
    const HBACloseAdapterFunc close = state.vendor.CloseAdapterHandler;
    if (close != nullptr && handle <= vendorHandleBits) {
        close(handle);
    }
}

HBA_STATUS HBA_GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES* hbaattributes)
{
    return forward(&HBA_ENTRYPOINTS::GetAdapterAttributesHandler, handle, hbaattributes);
}

HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 portindex, HBA_PORTATTRIBUTES* portattributes)
{
    return forward(&HBA_ENTRYPOINTS::GetAdapterPortAttributesHandler, handle, portindex, portattributes);
}

HBA_STATUS HBA_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 portindex, HBA_UINT32 discoveredportindex,
                                           HBA_PORTATTRIBUTES* portattributes)
{
    return forward(&HBA_ENTRYPOINTS::GetDiscoveredPortAttributesHandler, handle, portindex, discoveredportindex,
                   portattributes);
}

HBA_STATUS HBA_GetPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN PortWWN, HBA_PORTATTRIBUTES* portattributes)
{
    return forward(&HBA_ENTRYPOINTS::GetPortAttributesByWWNHandler, handle, PortWWN, portattributes);
}

HBA_STATUS HBA_SendCTPassThru(HBA_HANDLE handle, void* pReqBuffer, HBA_UINT32 ReqBufferSize, void* pRspBuffer,
                              HBA_UINT32 RspBufferSize)
{
    return forward(&HBA_ENTRYPOINTS::SendCTPassThruHandler, handle, pReqBuffer, ReqBufferSize, pRspBuffer,
                   RspBufferSize);
}

HBA_STATUS HBA_SendScsiInquiry(HBA_HANDLE handle, HBA_WWN PortWWN, HBA_UINT64 fcLUN, HBA_UINT8 EVPD,
                               HBA_UINT32 PageCode, void* pRspBuffer, HBA_UINT32 RspBufferSize, void* pSenseBuffer,
                               HBA_UINT32 SenseBufferSize)
{
    return forward(&HBA_ENTRYPOINTS::ScsiInquiryHandler, handle, PortWWN, fcLUN, EVPD, PageCode, pRspBuffer,
                   RspBufferSize, pSenseBuffer, SenseBufferSize);
}

// Keeps the fabric's library loaded until the process ends, as the linker's nodelete does elsewhere.
#include <windows.h>

namespace {

const bool pinned = [] {
    HMODULE self = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCSTR>(&pinned), &self) != 0;
}();

} // namespace

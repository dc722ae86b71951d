// Puts the replacements into the import tables of this build's own modules: the executable, and the DLLs beside it or
// in its ../lib, both those loaded before this DLL and those loaded after it. System DLLs and this DLL itself keep
// Windows' own calls, and so do the C++ runtime, whose threads and condition variables must keep real time, and the
// test framework, which must go on working while a test fails a call.
#include "replacements.h"

#include <windows.h>
#include <winternl.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace win32 {
namespace {

namespace fs = std::filesystem;

// What ntdll tells of a DLL that it has loaded: the imports are bound by then, and its initialisation is still to run.
struct LoadedDll {
    ULONG flags;
    const UNICODE_STRING* fullName;
    const UNICODE_STRING* baseName;
    void* base;
    ULONG size;
};
constexpr ULONG dllLoaded = 1;
using LoadNotification = void(CALLBACK*)(ULONG reason, const LoadedDll* dll, void* context);
using RegisterLoadNotification = LONG(NTAPI*)(ULONG flags, LoadNotification notification, void* context, void** cookie);
using UnregisterLoadNotification = LONG(NTAPI*)(void* cookie);

std::wstring folded(const fs::path& path)
{
    std::wstring text = path.lexically_normal().wstring();
    std::ranges::transform(text, text.begin(), [](wchar_t letter) { return std::towlower(letter); });
    return text;
}

fs::path pathOf(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

HMODULE thisDll()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisDll), &self);
    return self;
}

bool isOfThisBuild(const fs::path& module)
{
    static const std::array<std::wstring, 7> leftAlone = {
        L"libstdc++-6.dll",   L"libgcc_s_dw2-1.dll", L"libwinpthread-1.dll", L"libgtest.dll",
        L"libgtest_main.dll", L"libgmock.dll",       L"libgmock_main.dll"};
    static const fs::path programs = pathOf(nullptr).parent_path();
    static const std::array<std::wstring, 2> folders = {folded(programs), folded(programs.parent_path() / "lib")};
    static const std::wstring self = folded(pathOf(thisDll()));
    return std::ranges::find(folders, folded(module.parent_path())) != folders.end() &&
           std::ranges::find(leftAlone, folded(module.filename())) == leftAlone.end() && folded(module) != self;
}

void replaceInSlot(IMAGE_THUNK_DATA& slot, const void* replacement)
{
    DWORD protection = 0;
    VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
    slot.u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(&slot, sizeof slot, protection, &protection);
}

/// Each slot of the import table that holds a replaced function gets its replacement instead.
void patch(void* module)
{
    auto* const base = static_cast<BYTE*>(module);
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos.e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.Size == 0) {
        return;
    }
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
         ++dll) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk); slot->u1.Function != 0; ++slot) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the import table holds the addresses as numbers
            if (const void* replacement = replacementOf(reinterpret_cast<const void*>(slot->u1.Function))) {
                replaceInSlot(*slot, replacement);
            }
        }
    }
}

void CALLBACK onLoad(ULONG reason, const LoadedDll* dll, void*)
{
    const std::wstring_view name(dll->fullName->Buffer, dll->fullName->Length / sizeof(wchar_t));
    if (reason == dllLoaded && isOfThisBuild(name)) {
        patch(dll->base);
    }
}

std::vector<HMODULE> loadedModules()
{
    std::vector<HMODULE> modules(64);
    for (;;) {
        DWORD needed = 0;
        const DWORD size = static_cast<DWORD>(modules.size()) * DWORD{sizeof(HMODULE)};
        if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(), size, &needed)) {
            return {};
        }
        if (needed <= size) {
            modules.resize(needed / sizeof(HMODULE));
            return modules;
        }
        modules.resize(needed / sizeof(HMODULE));
    }
}

template <class Function>
Function lookUp(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

/// Lives as long as this DLL: it is loaded with the test, before any module that the test loads.
class Patcher {
public:
    Patcher()
    {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        const auto registerNotification = lookUp<RegisterLoadNotification>(ntdll, "LdrRegisterDllNotification");
        m_unregister = lookUp<UnregisterLoadNotification>(ntdll, "LdrUnregisterDllNotification");
        // First the notification, then the modules already there: one loaded in between is patched twice, harmlessly.
        registerNotification(0, onLoad, nullptr, &m_cookie);
        for (HMODULE module : loadedModules()) {
            if (isOfThisBuild(pathOf(module))) {
                patch(module);
            }
        }
    }
    Patcher(const Patcher&) = delete;
    Patcher& operator=(const Patcher&) = delete;
    ~Patcher() { m_unregister(m_cookie); }

private:
    UnregisterLoadNotification m_unregister;
    void* m_cookie = nullptr;
};

const Patcher g_patcher;

} // namespace
} // namespace win32

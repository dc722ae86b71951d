/*
 * Derives the paths from where the running executable lies: for /opt/x/bin/host the prefix is
 * /opt/x, and the library is expected in /opt/x/lib.
 */
#include "cim_server/layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace standin {
namespace {

/// The folder above the executable's own.
std::filesystem::path prefix()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    // The call returns the path's length, so the resize drops the unused tail of the buffer.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path().parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
#endif
}

} // namespace

std::filesystem::path providerLibraryPath()
{
#ifdef _WIN32
    return prefix() / "lib/Varnel_FC_HBAProvider.dll";
#else
    return prefix() / "lib/libVarnel_FC_HBAProvider.so";
#endif
}

std::filesystem::path mofFolder()
{
    return prefix() / "share/varnel-host";
}

} // namespace standin

#include "cim_server/layout.h"

namespace standin {
namespace {

std::filesystem::path prefix()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

} // namespace

std::filesystem::path providerLibraryPath()
{
    return prefix() / "lib/libVarnel_FC_HBAProvider.so";
}

std::filesystem::path mofFolder()
{
    return prefix() / "share/varnel-host";
}

} // namespace standin

// The HBA API wrapper learns its vendor libraries from /etc/hba.conf and from nowhere else. An executable's own fopen
// comes before the C library's, so this one can hand the wrapper another text for that one path.
#include "fabric/control.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

/// The wrapper can't read a path that is long or holds a blank. So the vendor library, which lies beside the model's,
/// is loaded here, and the wrapper is given only its name.
void loadVendorLibrary()
{
    Dl_info model{};
    dladdr(reinterpret_cast<void*>(&fabric::reset), &model);
    const auto path = std::filesystem::path(model.dli_fname).replace_filename(VENDOR_LIBRARY);
    if (dlopen(path.c_str(), RTLD_NOW) == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
    }
}

} // namespace

extern "C" {

/// The linker is told to look for this, since it has a fopen already and would not take this file for that.
char hbaConfRedirect;

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
[[gnu::visibility("default")]] FILE* fopen(const char* path, const char* mode)
{
    if (std::strcmp(path, "/etc/hba.conf") == 0) {
        static char configuration[] = "varnel " VENDOR_LIBRARY "\n";
        loadVendorLibrary();
        return fmemopen(configuration, std::strlen(configuration), "r");
    }
    static const auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen"));
    return next(path, mode);
}

} // extern "C"

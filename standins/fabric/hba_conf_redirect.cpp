// The HBA API wrapper learns its vendor libraries from /etc/hba.conf and from nowhere else. An executable's own fopen
// comes before the C library's, so this one can hand the wrapper another text for that one path: a line that names
// the vendor library at VENDOR_LIBRARY.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Fopen = FILE* (*)(const char*, const char*);

/// The C library's or, in a build with a sanitizer that has one, the sanitizer's, which checks the arguments and which
/// this fopen would otherwise hide.
Fopen nextFopen()
{
    void* sanitizer = dlsym(RTLD_DEFAULT, "__interceptor_fopen");
    return reinterpret_cast<Fopen>(sanitizer != nullptr ? sanitizer : dlsym(RTLD_NEXT, "fopen"));
}

/// The wrapper can't read a path that is long or holds a blank. So the vendor library is loaded here, once, and the
/// wrapper is given only its name, which then finds it.
std::string& configuration()
{
    static std::string text = [] {
        if (dlopen(VENDOR_LIBRARY, RTLD_NOW) == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
        }
        return "varnel " + std::filesystem::path(VENDOR_LIBRARY).filename().string() + "\n";
    }();
    return text;
}

} // namespace

extern "C" {

/// The linker is told to look for this, since it has a fopen already and would not take this file for that.
char hbaConfRedirect;

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
[[gnu::visibility("default")]] FILE* fopen(const char* path, const char* mode)
{
    if (std::strcmp(path, "/etc/hba.conf") == 0) {
        std::string& text = configuration();
        return fmemopen(text.data(), text.size(), "r");
    }
    static const Fopen next = nextFopen();
    return next(path, mode);
}

} // extern "C"

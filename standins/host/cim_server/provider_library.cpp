/*
 * Wraps the platform's loader behind four functions with the same signatures, so that the class
 * below needs no platform switch. The constructor loads the library and looks up
 * PegasusCreateProvider, through which create() then makes providers. Their code lies in the
 * library, so they must be destroyed before this object.
 */
#include "cim_server/provider_library.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>

namespace standin {
namespace {

#ifdef _WIN32
void* load(const std::filesystem::path& file)
{
    // A server has Windows Sockets running before it loads a provider, and the provider relies on that. They stay
    // running until the process ends.
    static const bool socketsStarted = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!socketsStarted) {
        throw std::runtime_error("cannot start Windows Sockets");
    }
    return LoadLibraryW(file.c_str());
}

void* entryPointOf(void* library)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), "PegasusCreateProvider"));
}

std::string lastError(const std::filesystem::path& file, void* library)
{
    // Read first, before the string operations can make system calls that overwrite it.
    const DWORD error = GetLastError();
    return file.string() + (library != nullptr ? ": no PegasusCreateProvider" : "") + ": error " +
           std::to_string(error);
}

void unload(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}
#else
void* load(const std::filesystem::path& file)
{
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not in
    // the middle of a request.
    return dlopen(file.c_str(), RTLD_NOW);
}

void* entryPointOf(void* library)
{
    return dlsym(library, "PegasusCreateProvider");
}

std::string lastError(const std::filesystem::path& /*file*/, void* /*library*/)
{
    return dlerror();
}

void unload(void* library)
{
    dlclose(library);
}
#endif

} // namespace

ProviderLibrary::ProviderLibrary(const std::filesystem::path& file) : m_handle(load(file))
{
    if (m_handle) {
        m_entryPoint = reinterpret_cast<EntryPoint>(entryPointOf(m_handle.get()));
    }
    if (!m_entryPoint) {
        // The message is built before the exception leaves the constructor; only then does
        // m_handle, already constructed, unload a library that lacks the entry point.
        throw std::runtime_error("cannot load the provider: " + lastError(file, m_handle.get()));
    }
}

std::unique_ptr<Pegasus::CIMProvider> ProviderLibrary::create(const Pegasus::String& providerName) const
{
    return std::unique_ptr<Pegasus::CIMProvider>(m_entryPoint(providerName));
}

void ProviderLibrary::Unload::operator()(void* handle) const
{
    // Not called for a null handle, so linked-in code is never unloaded.
    unload(handle);
}

} // namespace standin

#include "cim_server/provider_library.h"

#include <dlfcn.h>
#include <stdexcept>

namespace standin {

ProviderLibrary::ProviderLibrary(const std::filesystem::path& file) : m_handle(dlopen(file.c_str(), RTLD_NOW))
{
    if (m_handle) {
        m_entryPoint = reinterpret_cast<EntryPoint>(dlsym(m_handle.get(), "PegasusCreateProvider"));
    }
    if (!m_entryPoint) {
        throw std::runtime_error(std::string("cannot load the provider: ") + dlerror());
    }
}

std::unique_ptr<Pegasus::CIMProvider> ProviderLibrary::create(const Pegasus::String& providerName) const
{
    return std::unique_ptr<Pegasus::CIMProvider>(m_entryPoint(providerName));
}

void ProviderLibrary::Unload::operator()(void* handle) const
{
    dlclose(handle);
}

} // namespace standin

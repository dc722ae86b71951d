#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Provider/CIMProvider.h>

#include <filesystem>
#include <memory>

namespace standin {

/// Where providers come from: a shared library, loaded for as long as this object lives, or code that is linked in.
class ProviderLibrary {
public:
    using EntryPoint = Pegasus::CIMProvider* (*)(const Pegasus::String& providerName);

    /// Throws std::runtime_error for a library that does not load or has no entry point.
    explicit ProviderLibrary(const std::filesystem::path& file);
    explicit ProviderLibrary(EntryPoint entryPoint) : m_entryPoint(entryPoint) {}

    /// Null when the library has no provider of that name.
    std::unique_ptr<Pegasus::CIMProvider> create(const Pegasus::String& providerName) const;

private:
    struct Unload {
        void operator()(void* handle) const;
    };

    std::unique_ptr<void, Unload> m_handle;
    EntryPoint m_entryPoint = nullptr;
};

} // namespace standin

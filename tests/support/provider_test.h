// The fixture of tests that ask what a client would.
#pragma once

#include "cim_server/layout.h"
#include "cim_server/server.h"
#include "cim_server/text.h"
#include "support/nothing_open.h"
#include "support/sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace support {

/// The product's code, linked to the Windows calls that the test steers, beside the provider that ships.
inline std::filesystem::path providerUnderTest()
{
    return standin::providerLibraryPath().replace_filename(PROVIDER_UNDER_TEST);
}

/// A server that loads that library afresh.
inline std::unique_ptr<standin::Server> makeServer()
{
    static const auto repository = standin::Repository::load(standin::mofFolder());
    return std::make_unique<standin::Server>(repository, standin::ProviderLibrary(providerUnderTest()));
}

/// A test arranges the fabric and the settings files, and then calls start. At the end nothing may be left open.
class ProviderTest : public testing::Test {
protected:
    /// Returns after the first poll.
    void start()
    {
        server().start();
        advance({});
    }

    standin::Server& server() { return *m_server; }

    /// Stops the provider and unloads it; the next start loads it again.
    void unload()
    {
        m_server.reset();
        expectNothingOpen();
        m_server = makeServer();
    }

    void TearDown() override { unload(); }

private:
    Sandbox m_sandbox;
    std::unique_ptr<standin::Server> m_server = makeServer();
};

} // namespace support

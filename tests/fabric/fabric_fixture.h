#pragma once

#include "devlib/vnkvx.h"
#include "fabric/control.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

/// A fabric as at the start, in an empty current directory.
class FabricFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(mkdtemp(m_directory.data()), nullptr);
        std::filesystem::current_path(m_directory);
        fabric::reset();
    }

    void TearDown() override
    {
        fabric::reset();
        std::filesystem::current_path(m_origin);
        std::filesystem::remove_all(m_directory);
    }

    static void replaceFile(const std::string& name, const std::string& text)
    {
        std::ofstream("new") << text;
        std::filesystem::rename("new", name);
    }

    static KVHandle openDevice(std::uint32_t instance)
    {
        KVHandle handle = 0;
        EXPECT_EQ(KVOpenDevice(instance, &handle), KV_OK);
        return handle;
    }

    static KVPortProperty portProperty(KVHandle handle)
    {
        KVPortProperty block{};
        EXPECT_EQ(KVGetHbaDevicePortProperty(handle, 0, &block), KV_OK);
        return block;
    }

private:
    std::filesystem::path m_origin = std::filesystem::current_path();
    std::string m_directory = std::filesystem::temp_directory_path() / "fabric-XXXXXX";
};

#pragma once

#include "devlib/vnkvx.h"
#include "fabric/control.h"
#include "support/process_state.h"
#include "support/temporary_directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

/// A fabric as at the start, in an empty current directory. The device libraries run in the server's process and look
/// at the fabric's file at every call, so whatever a test does with them must leave no file, thread or library behind.
class FabricFixture : public testing::Test {
protected:
    void SetUp() override { fabric::reset(); }
    void TearDown() override { fabric::reset(); }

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
    support::TemporaryDirectory m_directory;
    support::LeftoversCheck m_leftovers;
};

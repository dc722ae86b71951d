// The check that ends every test in a sandbox. If it saw no file, a file left open on any path of the provider would
// pass.
#include "support/sandbox.h"
#include "support/temporary_directory.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

TEST(Leftovers, AFileLeftOpenFailsTheTestAndIsNamed)
{
    // Outside the sandbox's folder, which Windows would not remove while the file is open.
    const support::TemporaryDirectory outside;
    support::writeFile("left-open.txt", "");
    const std::string path = std::filesystem::absolute("left-open.txt").string();

    std::FILE* file = nullptr;
    EXPECT_NONFATAL_FAILURE(
        {
            const support::Sandbox sandbox;
            file = std::fopen(path.c_str(), "r");
        },
        "left-open.txt");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

} // namespace

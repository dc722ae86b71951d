// The main function of every test program: GoogleTest's and GoogleMock's, with each test bounded. A program that tries
// the bounds themselves shortens them with --wait_limit=SECONDS and --test_limit=SECONDS.
#include "support/bounded_wait.h"

#include <gmock/gmock.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

/// The seconds of `--NAME=SECONDS` among the arguments, or `otherwise`.
std::chrono::seconds limitOf(std::span<char*> arguments, std::string_view name, std::chrono::seconds otherwise)
{
    const std::string flag = "--" + std::string(name) + "=";
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(flag)) {
            const std::string_view digits = argument.substr(flag.size());
            int seconds = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (error != std::errc() || end != digits.data() + digits.size() || seconds <= 0) {
                std::fprintf(stderr, "%s wants a positive number of seconds\n", flag.c_str());
                std::exit(EXIT_FAILURE);
            }
            return std::chrono::seconds(seconds);
        }
    }
    return otherwise;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    const std::span arguments(argv + 1, argc - 1);
    support::setBounds(limitOf(arguments, "wait_limit", support::waitLimit),
                       limitOf(arguments, "test_limit", support::testLimit));
    support::boundEveryTest();
    return RUN_ALL_TESTS();
}

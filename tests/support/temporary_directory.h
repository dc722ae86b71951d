#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace support {

/// A new, empty directory, which is the current one for as long as this object lives.
class TemporaryDirectory {
public:
    TemporaryDirectory() : m_path(makeNew()) { std::filesystem::current_path(m_path); }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    /// create_directory tells whether it made the directory, so a name that another test took is tried no further.
    static std::filesystem::path makeNew()
    {
        std::random_device seed;
        std::mt19937_64 names(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto path = std::filesystem::temp_directory_path() / ("varnel-" + std::to_string(names() % 1'000'000'000));
            if (std::filesystem::create_directory(path)) {
                return path;
            }
        }
        throw std::runtime_error("cannot make a temporary directory");
    }

    std::filesystem::path m_previous = std::filesystem::current_path();
    std::filesystem::path m_path;
};

} // namespace support

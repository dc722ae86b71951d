#pragma once

#include "support/undo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace support {

/// A new, empty directory, which is the current one for as long as this object lives. It is removed at the end, also
/// when a bound ends the program.
class TemporaryDirectory {
public:
    TemporaryDirectory() : m_path(makeNew()) { std::filesystem::current_path(m_path); }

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

    /// Windows removes no directory that is a process's current one.
    void remove() const
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        removeAll();
    }

    /// The test's threads may go on meanwhile. Where the directory was on POSIX, they can make no more files. Windows
    /// removes no directory that is a process's current one, so there whatever they make until the end lands where the
    /// program started, as after a test that ends.
    void removeWhenHung() const
    {
#ifdef _WIN32
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
#endif
        removeAll();
    }

    /// Windows removes no directory around a file that was opened to be shared with deletion until it is closed, as the
    /// fabric's is for a moment at each call; nor a file that was not, which no moment ends if the thread that has it
    /// open hangs.
    void removeAll() const
    {
        std::error_code error;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::filesystem::remove_all(m_path, error);
            if (!error) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "%s stays: %s\n", m_path.string().c_str(), error.message().c_str());
    }

    std::filesystem::path m_previous = std::filesystem::current_path();
    std::filesystem::path m_path;
    Undo m_removal{[this] { remove(); }, [this] { removeWhenHung(); }};
};

} // namespace support

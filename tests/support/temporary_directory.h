#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace support {

/// A new, empty directory, which is the current one for as long as this object lives.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        if (mkdtemp(m_path.data()) == nullptr) {
            throw std::runtime_error("cannot make " + m_path);
        }
        std::filesystem::current_path(m_path);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_previous = std::filesystem::current_path();
    std::string m_path = std::filesystem::temp_directory_path() / "varnel-XXXXXX";
};

} // namespace support

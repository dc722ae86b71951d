#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace standin {

/// Takes standard output for the answers. What anybody else prints there from then on goes to standard error.
class Answers {
public:
    Answers();

    void write(std::string_view text);
    /// Throws std::system_error when the answers could not be written.
    void flush();

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_stream;
};

} // namespace standin

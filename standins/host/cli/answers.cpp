/*
 * Keeps a private stream on the original standard output and points the descriptor itself at
 * standard error.
 */
#include "cli/answers.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace standin {

Answers::Answers() : m_stream(fdopen(dup(STDOUT_FILENO), "w"), std::fclose)
{
    // The duplicate has to exist before dup2, which closes the original descriptor.
    if (!m_stream || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot use standard output");
    }
}

void Answers::write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), m_stream.get());
}

void Answers::flush()
{
    // ferror also reports an earlier failed write, whose result write() ignores.
    if (std::fflush(m_stream.get()) != 0 || std::ferror(m_stream.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write the answer");
    }
}

} // namespace standin

#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace standin {

/// One line: "FILE:LINE: what is wrong".
class MofError : public std::runtime_error {
public:
    MofError(const std::string& place, const std::string& problem) : std::runtime_error(place + ": " + problem) {}
};

struct MofToken {
    enum Kind { word, number, string, symbol, end };

    Kind kind;
    std::string text;
    int line;
};

/// Splits MOF text into tokens, one token ahead of its reader.
class MofLexer {
public:
    MofLexer(std::string_view text, std::string fileName);

    const MofToken& peek() const { return m_next; }
    MofToken take();

    /// "FILE:LINE" of the next token.
    std::string place() const;

private:
    MofToken scan();
    void skipBlanksAndComments();
    std::string scanString();
    std::string scanWhile(bool (*belongs)(char));
    std::string_view advance(std::size_t count);
    [[noreturn]] void fail(const std::string& problem) const;

    std::string_view m_rest;
    std::string m_fileName;
    int m_line = 1;
    MofToken m_next;
};

} // namespace standin

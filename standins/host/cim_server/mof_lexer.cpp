/*
 * Turns MOF text into tokens on demand: m_next holds the one token scanned ahead, and m_rest views
 * what is still unread. Text is consumed through advance() alone, which keeps m_line in step. The
 * text is viewed, not copied, so it must outlive the lexer, while tokens own theirs. Bad input
 * ends in a MofError, also from the constructor, since that scans the first token.
 */
#include "cim_server/mof_lexer.h"

#include <algorithm>
#include <utility>

namespace standin {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordCharacter(char c)
{
    return isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

MofLexer::MofLexer(std::string_view text, std::string fileName)
    : m_rest(text),
      m_fileName(std::move(fileName)),
      m_next(scan())
{
}

MofToken MofLexer::take()
{
    return std::exchange(m_next, scan());
}

std::string MofLexer::place() const
{
    return m_fileName + ":" + std::to_string(m_next.line);
}

MofToken MofLexer::scan()
{
    skipBlanksAndComments();
    if (m_rest.empty()) {
        return {MofToken::end, "", m_line};
    }
    const char first = m_rest.front();
    // Digits are word characters too, so this test comes first: 12ab gives the number 12 and then
    // the word ab.
    if (isDigit(first)) {
        return {MofToken::number, scanWhile(isDigit), m_line};
    }
    if (isWordCharacter(first)) {
        return {MofToken::word, scanWhile(isWordCharacter), m_line};
    }
    if (first == '"') {
        return {MofToken::string, scanString(), m_line};
    }
    if (first < ' ' || first > '~') {
        fail("unexpected byte " + std::to_string(static_cast<unsigned char>(first)));
    }
    return {MofToken::symbol, std::string(advance(1)), m_line};
}

void MofLexer::skipBlanksAndComments()
{
    for (scanWhile(isBlank); m_rest.starts_with("//") || m_rest.starts_with("/*"); scanWhile(isBlank)) {
        if (m_rest.starts_with("//")) {
            advance(m_rest.find('\n'));
        } else if (const auto end = m_rest.find("*/", 2); end != std::string_view::npos) {
            advance(end + 2);
        } else {
            fail("the comment does not end");
        }
    }
}

std::string MofLexer::scanString()
{
    // Paired by position: n is at index 2 here, and the newline is at index 2 of the meanings.
    constexpr std::string_view escapes = "btnfr\"'\\";
    constexpr std::string_view meanings = "\b\t\n\f\r\"'\\";

    advance(1);
    std::string text;
    for (;;) {
        text += advance(m_rest.find_first_of("\"\\\n"));
        // A backslash needs a character after it, because front() reads that one below.
        if (m_rest.size() < (m_rest.starts_with('\\') ? 2U : 1U) || m_rest.starts_with('\n')) {
            fail("the string does not end");
        }
        if (advance(1) == "\"") {
            return text;
        }
        const auto escape = escapes.find(m_rest.front());
        if (escape == std::string_view::npos) {
            fail("unknown escape sequence");
        }
        text += meanings[escape];
        advance(1);
    }
}

std::string MofLexer::scanWhile(bool (*belongs)(char))
{
    return std::string(advance(std::ranges::find_if_not(m_rest, belongs) - m_rest.begin()));
}

std::string_view MofLexer::advance(std::size_t count)
{
    // substr() cuts the count to what is left, so npos from a search without a match takes the
    // whole rest.
    const std::string_view passed = m_rest.substr(0, count);
    m_line += static_cast<int>(std::ranges::count(passed, '\n'));
    m_rest.remove_prefix(passed.size());
    return passed;
}

void MofLexer::fail(const std::string& problem) const
{
    throw MofError(m_fileName + ":" + std::to_string(m_line), problem);
}

} // namespace standin

/*
 * Parses MOF by recursive descent, with one method for each construct, all drawing on one lexer
 * and looking a single token ahead. Keywords and symbols are tried with accept(), which takes a
 * match, or demanded with expect(), which throws. Whether a superclass or a referenced class
 * exists is not checked here; the results carry their places so that their user can report it. The
 * first error ends the parse with a MofError, so no partial result is returned.
 */
#include "cim_server/mof_reader.h"

#include "cim_server/text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <strings.h>

using namespace Pegasus;

namespace standin {
namespace {

constexpr std::array<std::pair<const char*, CIMType>, 6> dataTypes{{
    {"boolean", CIMTYPE_BOOLEAN},
    {"uint16", CIMTYPE_UINT16},
    {"uint32", CIMTYPE_UINT32},
    {"uint64", CIMTYPE_UINT64},
    {"string", CIMTYPE_STRING},
    {"datetime", CIMTYPE_DATETIME},
}};

class MofParser {
public:
    MofParser(std::string_view text, const std::string& fileName) : m_lexer(text, fileName) {}

    MofFile parseFile()
    {
        MofFile file;
        while (m_lexer.peek().kind != MofToken::end) {
            if (accept("instance")) {
                // The keyword is already taken at this point, so parseInstance() goes on with
                // "of".
                file.instances.push_back(parseInstance());
            } else {
                file.classes.push_back(parseClass());
            }
            expect(";");
        }
        return file;
    }

private:
    MofClass parseClass()
    {
        MofClass result{.qualifiers = parseQualifiers()};
        // Taken after the qualifiers, so messages point to the line of the class keyword and not
        // to a long description above it.
        result.place = m_lexer.place();
        expect("class");
        result.name = parseName();
        if (accept(":")) {
            result.superClass = parseName();
        }
        expect("{");
        while (!accept("}")) {
            result.properties.push_back(parseProperty());
        }
        return result;
    }

    MofProperty parseProperty()
    {
        const auto qualifiers = parseQualifiers();
        // The type starts as a reference and is replaced below when a plain data type is found.
        MofProperty result{.type = CIMTYPE_REFERENCE, .place = m_lexer.place()};
        result.isKey = std::ranges::any_of(qualifiers, [](const auto& each) { return each.getName() == "Key"; });

        const CIMName typeName = parseName();
        const auto* dataType = std::ranges::find_if(dataTypes, [&](const auto& row) { return typeName == row.first; });
        // REF is tried before the table is used, because only the word after the type name tells a
        // reference from a data type. A name that is neither, such as uint8, is refused.
        if (accept("REF")) {
            result.referenceClass = typeName;
        } else if (dataType != dataTypes.end()) {
            result.type = dataType->second;
        } else {
            throw MofError(result.place, "unknown type " + toStd(typeName));
        }
        result.name = parseName();
        result.isArray = accept("[");
        // Only an open array is accepted: "string Names[];" parses, while a size between the
        // brackets fails at this point.
        if (result.isArray) {
            expect("]");
        }
        expect(";");
        return result;
    }

    std::vector<CIMQualifier> parseQualifiers()
    {
        std::vector<CIMQualifier> qualifiers;
        if (accept("[")) {
            do {
                const CIMName name = parseName();
                // A qualifier without parentheses is the Boolean true, and one with them must hold
                // a string: [Key, Description("x")] gives true and "x", and a number in the
                // parentheses is an error.
                qualifiers.emplace_back(name, accept("(") ? CIMValue(parseQualifierText()) : CIMValue(true));
            } while (accept(","));
            expect("]");
        }
        return qualifiers;
    }

    String parseQualifierText()
    {
        // Noted before the string is read, since the lexer has moved past it by the time the
        // conversion can throw.
        const std::string place = m_lexer.place();
        const std::string text = parseString();
        expect(")");
        try {
            return toPegasus(text);
        } catch (const Exception& error) {
            throw MofError(place, toStd(error.getMessage()));
        }
    }

    MofInstance parseInstance()
    {
        MofInstance result{.place = m_lexer.place()};
        expect("of");
        result.className = parseName();
        expect("{");
        while (!accept("}")) {
            const std::string name = toStd(parseName());
            expect("=");
            // A property that is assigned twice keeps the later value.
            result.values[name] = parseValue();
            expect(";");
        }
        return result;
    }

    std::vector<std::string> parseValue()
    {
        std::vector<std::string> items;
        if (accept("{")) {
            // The body runs before the comma is tested, so braces need at least one item: {"a",
            // "b"} gives two, and {} is an error.
            do {
                items.push_back(parseItem());
            } while (accept(","));
            expect("}");
        } else if (!accept("NULL")) {
            items.push_back(parseItem());
        }
        return items;
    }

    std::string parseItem() { return m_lexer.peek().kind == MofToken::number ? m_lexer.take().text : parseString(); }

    /// Strings that follow each other are one.
    std::string parseString()
    {
        std::string text = takeText(MofToken::string, "a string");
        while (m_lexer.peek().kind == MofToken::string) {
            text += m_lexer.take().text;
        }
        return text;
    }

    // A word token starts with a letter or an underscore and goes on with letters, digits and
    // underscores, so it always has the form that CIMName demands.
    CIMName parseName() { return toPegasus(takeText(MofToken::word, "a name")); }

    std::string takeText(MofToken::Kind kind, const char* description)
    {
        if (m_lexer.peek().kind != kind) {
            failExpecting(description);
        }
        return m_lexer.take().text;
    }

    /// Takes the next token if it is this keyword or symbol.
    bool accept(const char* text)
    {
        const MofToken& next = m_lexer.peek();
        // A quoted string never counts as a keyword, so the value "NULL" in quotes stays text. The
        // end token has empty text and matches nothing that is asked for, so loops that wait for
        // "}" run into a parse error at the end of the file instead of going on forever.
        const bool isThere = next.kind != MofToken::string && strcasecmp(next.text.c_str(), text) == 0;
        if (isThere) {
            m_lexer.take();
        }
        return isThere;
    }

    void expect(const char* text)
    {
        if (!accept(text)) {
            failExpecting(std::string("'") + text + "'");
        }
    }

    [[noreturn]] void failExpecting(const std::string& expected) const
    {
        const MofToken& next = m_lexer.peek();
        const std::string found = next.kind == MofToken::end      ? "the end of the file"
                                  : next.kind == MofToken::string ? "a string"
                                                                  : "'" + next.text + "'";
        throw MofError(m_lexer.place(), "expected " + expected + " but found " + found);
    }

    MofLexer m_lexer;
};

} // namespace

MofFile parseMof(std::string_view text, const std::string& fileName)
{
    return MofParser(text, fileName).parseFile();
}

MofFile readMof(const std::filesystem::path& file)
{
    const std::ifstream stream(file);
    if (!stream) {
        throw MofError(file.string(), "cannot be read");
    }
    std::ostringstream text;
    text << stream.rdbuf();
    // The temporary string lives until parseMof() has returned, which the lexer's view of it
    // needs. An empty file gives an empty result.
    return parseMof(text.str(), file.string());
}

} // namespace standin

#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Char16.h>

#include <iosfwd>
#include <memory>
#include <utility>

namespace Pegasus {

namespace Internal {
struct Text;
}

/// A String's text in UTF-8. The pointer dies with this object.
class STANDIN_API CString {
public:
    operator const char*() const { return m_bytes.get(); }

private:
    friend class String;
    explicit CString(std::unique_ptr<char[]> bytes) : m_bytes(std::move(bytes)) {}

    std::unique_ptr<char[]> m_bytes;
};

/// UTF-16 text. Copies share their units until one of them changes.
class STANDIN_API String {
public:
    static const String EMPTY;

    String() = default;
    /// Both throw Exception for a null pointer and for bytes that are not UTF-8.
    String(const char* utf8);
    String(const char* utf8, Uint32 length);

    String(const String& other) noexcept;
    String(String&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    String& operator=(String other) noexcept
    {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~String();

    Uint32 size() const;
    const Char16 operator[](Uint32 index) const;
    CString getCString() const;
    String subString(Uint32 index, Uint32 length = PEG_NOT_FOUND) const;

    Uint32 find(Char16 unit) const;
    Uint32 find(Uint32 start, Char16 unit) const;
    Uint32 find(const String& text) const;
    Uint32 reverseFind(Char16 unit) const;

    void append(const Char16& unit);
    void append(const String& text);
    void toLower();

    static Boolean equal(const String& left, const String& right);
    static Boolean equalNoCase(const String& left, const String& right);

private:
    friend struct Internal::Text;
    struct Rep;

    /// Makes the units this string's own, with room for `extra` more.
    void makeWritable(Uint32 extra);

    Rep* m_rep = nullptr;
};

STANDIN_API String operator+(const String& left, const String& right);
STANDIN_API Boolean operator==(const String& left, const String& right);
STANDIN_API Boolean operator<(const String& left, const String& right);
STANDIN_API std::ostream& operator<<(std::ostream& out, const String& text);

} // namespace Pegasus

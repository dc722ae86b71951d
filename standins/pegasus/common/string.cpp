#include "text.h"
#include "utf8.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/String.h>
#include <Pegasus/Server/Internal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>

namespace Pegasus {

using Internal::Text;
using Internal::Units;

/// The head of a string's one allocation. The units follow it.
struct String::Rep {
    std::atomic<Uint32> owners;
    Uint32 size;
    Uint32 capacity;

    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }
};

namespace {

Uint32 toIndex(std::size_t position)
{
    return position == Units::npos ? PEG_NOT_FOUND : static_cast<Uint32>(position);
}

} // namespace

Units Text::view(const String& text)
{
    return text.m_rep ? Units(text.m_rep->units(), text.m_rep->size) : Units();
}

String Text::make(Units units)
{
    String text;
    append(text, units);
    return text;
}

void Text::append(String& text, Units units)
{
    if (const auto count = static_cast<Uint32>(units.size()); count > 0) {
        text.makeWritable(count);
        units.copy(text.m_rep->units() + text.m_rep->size, count);
        text.m_rep->size += count;
    }
}

bool Internal::equalNoCase(Units left, Units right)
{
    return std::ranges::equal(left, right, {}, lowerCase, lowerCase);
}

const String String::EMPTY{};

String::String(const char* utf8) : String(utf8, utf8 ? static_cast<Uint32>(std::strlen(utf8)) : 0) {}

// Delegating has the destructor run when decoding throws.
String::String(const char* utf8, Uint32 length) : String()
{
    if (!utf8) {
        throw Exception(Internal::Reason{"null pointer"});
    }
    if (length > 0) {
        makeWritable(length);
        m_rep->size = static_cast<Uint32>(Internal::decodeUtf8({utf8, length}, m_rep->units()));
    }
}

String::String(const String& other) noexcept : m_rep(other.m_rep)
{
    if (m_rep) {
        m_rep->owners.fetch_add(1, std::memory_order_relaxed);
    }
}

String::~String()
{
    if (m_rep && m_rep->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ::operator delete(m_rep);
    }
}

void String::makeWritable(Uint32 extra)
{
    const Units old = Text::view(*this);
    const Uint32 needed = size() + extra;
    const bool isOwn = m_rep && m_rep->owners.load(std::memory_order_acquire) == 1;
    if (isOwn && needed <= m_rep->capacity) {
        return;
    }
    // Only a string that is being appended to again gets spare room.
    const Uint32 capacity = isOwn ? std::max(needed, 2 * size()) : needed;
    String larger;
    larger.m_rep = new (::operator new(sizeof(Rep) + capacity * sizeof(char16_t))) Rep{1, size(), capacity};
    old.copy(larger.m_rep->units(), old.size());
    std::swap(m_rep, larger.m_rep);
}

Uint32 String::size() const
{
    return m_rep ? m_rep->size : 0;
}

const Char16 String::operator[](Uint32 index) const
{
    Internal::checkIndex(index, size());
    return m_rep->units()[index];
}

CString String::getCString() const
{
    auto bytes = std::make_unique_for_overwrite<char[]>(size() * Internal::maxBytesPerUnit + 1);
    bytes[Internal::encodeUtf8(Text::view(*this), bytes.get())] = '\0';
    return CString(std::move(bytes));
}

String String::subString(Uint32 index, Uint32 length) const
{
    return index < size() ? Text::make(Text::view(*this).substr(index, length)) : String();
}

Uint32 String::find(Char16 unit) const
{
    return find(0, unit);
}

Uint32 String::find(Uint32 start, Char16 unit) const
{
    return toIndex(Text::view(*this).find(unit, start));
}

Uint32 String::find(const String& text) const
{
    return toIndex(Text::view(*this).find(Text::view(text)));
}

Uint32 String::reverseFind(Char16 unit) const
{
    return toIndex(Text::view(*this).rfind(unit));
}

void String::append(const Char16& unit)
{
    const char16_t added = unit;
    Text::append(*this, {&added, 1});
}

void String::append(const String& text)
{
    // The copy keeps the units alive when `text` is this very string.
    Text::append(*this, Text::view(String(text)));
}

void String::toLower()
{
    if (m_rep) {
        makeWritable(0);
        std::ranges::transform(Text::view(*this), m_rep->units(), Internal::lowerCase);
    }
}

Boolean String::equal(const String& left, const String& right)
{
    return left.m_rep == right.m_rep || Text::view(left) == Text::view(right);
}

Boolean String::equalNoCase(const String& left, const String& right)
{
    return left.m_rep == right.m_rep || Internal::equalNoCase(Text::view(left), Text::view(right));
}

String operator+(const String& left, const String& right)
{
    String sum = left;
    sum.append(right);
    return sum;
}

Boolean operator==(const String& left, const String& right)
{
    return String::equal(left, right);
}

Boolean operator<(const String& left, const String& right)
{
    return Text::view(left) < Text::view(right);
}

std::ostream& operator<<(std::ostream& out, const String& text)
{
    return out << static_cast<const char*>(text.getCString());
}

} // namespace Pegasus

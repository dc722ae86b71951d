#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

namespace Internal {
/// What the two kinds of name share. They are compared without case, and never with each other.
template <class Self>
class STANDIN_API Name {
public:
    const String& getString() const { return m_text; }
    Boolean isNull() const { return m_text.size() == 0; }
    Boolean equal(const Self& other) const { return String::equalNoCase(m_text, other.m_text); }
    friend Boolean operator==(const Self& left, const Self& right) { return left.equal(right); }

protected:
    Name() = default;
    explicit Name(String text) : m_text(std::move(text)) {}

private:
    String m_text;
};
} // namespace Internal

class STANDIN_API CIMName : public Internal::Name<CIMName> {
public:
    CIMName() = default;
    /// Both throw InvalidNameException for text that is no identifier, the empty text included.
    CIMName(const String& text);
    CIMName(const char* text);
};

class STANDIN_API CIMNamespaceName : public Internal::Name<CIMNamespaceName> {
public:
    CIMNamespaceName() = default;
    /// Both throw InvalidNameException for anything but identifiers with "/" between them.
    CIMNamespaceName(const String& text);
    CIMNamespaceName(const char* text);
};

} // namespace Pegasus

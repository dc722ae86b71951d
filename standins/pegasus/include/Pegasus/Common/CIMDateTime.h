#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

class STANDIN_API CIMDateTime {
public:
    static CIMDateTime getCurrentDateTime();

    /// In the form 20261226162452.605150+000.
    String toString() const { return m_text; }

private:
    explicit CIMDateTime(String text) : m_text(std::move(text)) {}

    String m_text;
};

} // namespace Pegasus

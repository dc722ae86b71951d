#pragma once

#include <Pegasus/Common/Config.h>

namespace Pegasus {

/// One UTF-16 unit.
class STANDIN_API Char16 {
public:
    Char16(Uint16 unit) : m_unit(unit) {}
    operator Uint16() const { return m_unit; }

private:
    Uint16 m_unit;
};

} // namespace Pegasus

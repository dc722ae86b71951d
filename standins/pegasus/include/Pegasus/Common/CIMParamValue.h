#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMValue.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

class STANDIN_API CIMParamValue {
public:
    CIMParamValue(String parameterName, CIMValue value, Boolean /*isTyped*/ = true)
        : m_parameterName(std::move(parameterName)),
          m_value(std::move(value))
    {
    }

    String getParameterName() const { return m_parameterName; }
    CIMValue getValue() const { return m_value; }

private:
    String m_parameterName;
    CIMValue m_value;
};

} // namespace Pegasus

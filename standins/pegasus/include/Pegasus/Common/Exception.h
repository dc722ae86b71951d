#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

namespace Internal {
struct Reason;
}

/// As in the real library, this is not a std::exception.
class STANDIN_API Exception {
public:
    explicit Exception(const Internal::Reason& reason);
    virtual ~Exception();

    const String& getMessage() const { return m_message; }

private:
    String m_message;
};

class STANDIN_API AlreadyExistsException : public Exception {
    using Exception::Exception;
};

class STANDIN_API IndexOutOfBoundsException : public Exception {
    using Exception::Exception;
};

class STANDIN_API InvalidNameException : public Exception {
    using Exception::Exception;
};

class STANDIN_API MalformedObjectNameException : public Exception {
    using Exception::Exception;
};

class STANDIN_API TypeMismatchException : public Exception {
    using Exception::Exception;
};

class STANDIN_API UninitializedObjectException : public Exception {
    using Exception::Exception;
};

enum CIMStatusCode {
    CIM_ERR_FAILED = 1,
    CIM_ERR_INVALID_NAMESPACE = 3,
    CIM_ERR_INVALID_PARAMETER = 4,
    CIM_ERR_INVALID_CLASS = 5,
    CIM_ERR_NOT_FOUND = 6,
    CIM_ERR_NOT_SUPPORTED = 7,
};

class STANDIN_API CIMException : public Exception {
public:
    CIMException(CIMStatusCode code, const String& message);

    CIMStatusCode getCode() const { return m_code; }

private:
    CIMStatusCode m_code;
};

} // namespace Pegasus

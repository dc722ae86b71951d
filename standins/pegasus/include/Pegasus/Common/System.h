/*
 * Declares two static queries that need no System object and return their String by value.
 */
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/String.h>

namespace Pegasus {

class STANDIN_API System {
public:
    static String getFullyQualifiedHostName();
    static String getSystemCreationClassName();
};

} // namespace Pegasus

#pragma once

#include <Pegasus/Common/Config.h>

namespace Pegasus {

enum CIMType {
    CIMTYPE_BOOLEAN,
    CIMTYPE_UINT16,
    CIMTYPE_UINT32,
    CIMTYPE_UINT64,
    CIMTYPE_STRING,
    CIMTYPE_DATETIME,
    CIMTYPE_REFERENCE,
};

} // namespace Pegasus

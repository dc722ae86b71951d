# The target pegasus, for an installed OpenPegasus.

if(NOT EXISTS ${OPENPEGASUS_INCLUDE_DIR}/Pegasus/Common/Config.h)
  message(FATAL_ERROR "OPENPEGASUS_INCLUDE_DIR must hold Pegasus/Common/Config.h")
endif()
find_library(PEGCOMMON_LIBRARY pegcommon PATHS ${OPENPEGASUS_LIBRARY_DIR} NO_DEFAULT_PATH REQUIRED)
find_library(PEGPROVIDER_LIBRARY pegprovider PATHS ${OPENPEGASUS_LIBRARY_DIR} NO_DEFAULT_PATH REQUIRED)

set(OPENPEGASUS_PLATFORM LINUX_X86_64_GNU CACHE STRING "The PEGASUS_PLATFORM that it was built for")

add_library(pegasus INTERFACE)
target_include_directories(pegasus SYSTEM INTERFACE ${OPENPEGASUS_INCLUDE_DIR})
target_compile_definitions(pegasus INTERFACE PEGASUS_PLATFORM_${OPENPEGASUS_PLATFORM})
target_link_libraries(pegasus INTERFACE ${PEGPROVIDER_LIBRARY} ${PEGCOMMON_LIBRARY})

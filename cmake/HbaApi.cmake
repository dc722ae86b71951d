# The SNIA Common HBA API: the targets hbaapi_headers and, except on Windows, hbaapi.

# The headers are reached through a folder of links, since a cross compiler must not see the rest of /usr/include.
find_path(HBAAPI_INCLUDE_DIR hbaapi.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(links ${PROJECT_BINARY_DIR}/hbaapi)
file(MAKE_DIRECTORY ${links})
foreach(header hbaapi.h vendorhbaapi.h)
  file(CREATE_LINK ${HBAAPI_INCLUDE_DIR}/${header} ${links}/${header} SYMBOLIC)
endforeach()

add_library(hbaapi_headers INTERFACE)
target_include_directories(hbaapi_headers SYSTEM INTERFACE ${links})

if(WIN32)
  target_compile_definitions(hbaapi_headers INTERFACE WIN32 _int64=__int64)
else()
  find_library(HBAAPI_LIBRARY HBAAPI REQUIRED)
  add_library(hbaapi INTERFACE)
  target_link_libraries(hbaapi INTERFACE hbaapi_headers ${HBAAPI_LIBRARY})
endif()

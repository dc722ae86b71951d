# On Windows the calls are the system's own, and the device libraries are the DLLs that come with the adapter.

add_library(win32_headers INTERFACE)
target_compile_definitions(win32_headers INTERFACE WIN32_LEAN_AND_MEAN NOGDI)

add_library(win32 INTERFACE)
target_link_libraries(win32 INTERFACE ws2_32)

# Makes an import library for DLL.dll from the functions that the header declares.
function(import_library target dll header prefix)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} declarations)
  string(REGEX MATCHALL "${prefix}[A-Za-z0-9]+ ?\\(" functions "${declarations}")
  list(TRANSFORM functions REPLACE " ?\\(" "")
  list(REMOVE_DUPLICATES functions)
  list(JOIN functions "\n" exports)

  set(stem ${PROJECT_BINARY_DIR}/imports/${dll})
  file(CONFIGURE OUTPUT ${stem}.def CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
  add_custom_command(OUTPUT ${stem}.a COMMAND ${CMAKE_DLLTOOL} -d ${stem}.def -l ${stem}.a DEPENDS ${stem}.def)
  add_custom_target(${target}_imports DEPENDS ${stem}.a)

  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${stem}.a)
  add_dependencies(${target} ${target}_imports)
endfunction()

import_library(VNKVX VNKVX ${PROJECT_SOURCE_DIR}/src/devlib/vnkvx.h KV)
import_library(VNFO VNFO ${PROJECT_SOURCE_DIR}/src/devlib/vnfo.h IKVFo)
import_library(vswdll_mt vswdll_mt ${PROJECT_SOURCE_DIR}/src/devlib/vswdll.h vsw_)

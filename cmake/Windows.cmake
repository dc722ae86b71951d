# On Windows the calls are the system's own. The device libraries are the adapter's DLLs, which the simulated ones
# of standins/fabric stand for under the same names.

add_library(win32_headers INTERFACE)
target_compile_definitions(win32_headers INTERFACE WIN32_LEAN_AND_MEAN NOGDI)

add_library(win32 INTERFACE)
target_link_libraries(win32 INTERFACE ws2_32)

# MinGW's C++ runtime is a DLL (cmake/MinGW32.cmake), so it goes beside the programs, which then start from any
# folder, and into the installation's bin, since the provider imports it.
set(mingw_runtime)
if(MINGW)
  foreach(runtime libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    list(APPEND mingw_runtime ${path})
  endforeach()
endif()

# header_only_library(TARGET FOLDER...) makes TARGET of those folders of /usr/include, reached through links, since the
# cross compiler must not see the rest of /usr/include.
function(header_only_library target)
  set(links ${PROJECT_BINARY_DIR}/headers/${target})
  file(MAKE_DIRECTORY ${links})
  foreach(folder ${ARGN})
    find_path(${target}_${folder} ${folder} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
    file(CREATE_LINK ${${target}_${folder}}/${folder} ${links}/${folder} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${links})
endfunction()

header_only_library(nlohmann_json::nlohmann_json nlohmann)
header_only_library(CLI11::CLI11 CLI)

# The programs run under Wine, in a prefix of the build's own, which cmake/wine-run makes when it is first used.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${PROJECT_BINARY_DIR}/wine)

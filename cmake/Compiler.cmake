# Language level, warnings, sanitizers and output folders, shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# GCC's and Clang's warnings. Tables leave fields out on purpose, hence no warning for that.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wformat=2 -Wnon-virtual-dtor
                      -Woverloaded-virtual -Wno-missing-field-initializers -Wno-sign-conversion -Werror)
endif()

set(VARNEL_SANITIZERS "" CACHE STRING "Sanitizers to build with, as -fsanitize takes them")
if(VARNEL_SANITIZERS)
  add_compile_options(-fsanitize=${VARNEL_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${VARNEL_SANITIZERS})
endif()

find_package(Threads REQUIRED)

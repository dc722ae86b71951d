# Toolchain for 32-bit Windows. The C++ runtime stays a DLL: with a copy in each module, an exception that crosses
# from one to another ends the process.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
# For GoogleTest, which is partly C.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)

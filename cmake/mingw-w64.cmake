# Cross build of the Windows executables from Debian with MinGW-w64:
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
# The -posix variant of the compiler carries the C++ threads the standard library needs. Tests
# built this way run under Wine through CTest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(ROVAN_WINE wine)
if(ROVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ROVAN_WINE})
endif()
# Every executable carries its C++ and GCC run-time libraries, so it needs no DLL beyond those
# Windows itself has; the tests, run under Wine, need none either.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

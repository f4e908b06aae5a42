# Cross-compiles the Windows console edition with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -B build-windows -G Ninja --toolchain cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(qav_triple x86_64-w64-mingw32)
# The posix flavour: std::thread and std::mutex come with it (the win32 one has neither).
find_program(CMAKE_CXX_COMPILER NAMES ${qav_triple}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${qav_triple}-gcc-posix)
find_program(CMAKE_RC_COMPILER NAMES ${qav_triple}-windres)
find_program(CMAKE_STRIP NAMES ${qav_triple}-strip)
find_program(CMAKE_AR NAMES ${qav_triple}-ar)
find_program(CMAKE_RANLIB NAMES ${qav_triple}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${qav_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe files carry the C and C++ run time and the threads library inside them, so nothing
# needs to stand beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Cross-compiles the terminal edition for 64-bit ARM (a Raspberry Pi running Debian, say) with
# Debian's g++-aarch64-linux-gnu, against the arm64 libtinfo and libncurses that multiarch puts
# in /usr/lib/aarch64-linux-gnu (`dpkg --add-architecture arm64`, then libncurses-dev:arm64):
#   cmake -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
# The tests run under Debian's qemu-user-static: ctest starts each test program through the
# emulator (CMAKE_CROSSCOMPILING_EMULATOR). The programs those tests start in a pseudo-terminal
# (the built QAVLUBES and QAVWORDS) are started as any program, so they need qemu's binfmt_misc
# entry (Debian's /usr/lib/binfmt.d/qemu-aarch64.conf; tools/release registers it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(qav_triple aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${qav_triple}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${qav_triple}-gcc)
find_program(CMAKE_STRIP NAMES ${qav_triple}-strip)
find_program(CMAKE_AR NAMES ${qav_triple}-ar)
find_program(CMAKE_RANLIB NAMES ${qav_triple}-ranlib)
find_program(CMAKE_OBJDUMP NAMES ${qav_triple}-objdump)
# pkg-config (libvterm, for the tests) reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${qav_triple}/pkgconfig:/usr/share/pkgconfig)

# The cross compiler's own C library and run time are in /usr/aarch64-linux-gnu; the libraries
# the programs and tests link (libtinfo, libvterm, GoogleTest) are Debian's arm64 packages,
# under the multiarch folders of /usr.
set(CMAKE_LIBRARY_ARCHITECTURE ${qav_triple})

find_program(QAV_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(QAV_QEMU_AARCH64)
  # The dynamic loader and the C library share internals (the loader's global state, whose
  # layout can change between Debian's updates: the cross toolchain's 2.36-8 has it 8 bytes
  # shorter than bookworm's later arm64 libc6), so a program must run with both from one build.
  # The arm64 libraries the programs link (libtinfo, libvterm) bring the multiarch C library,
  # /lib/aarch64-linux-gnu/libc.so.6, which the loader finds first whatever the emulator's -L:
  # -L /usr/aarch64-linux-gnu would pair it with the cross toolchain's older loader, and every
  # fork() then hangs in the child (glibc walks its thread list at the wrong offset). So the
  # emulator takes the multiarch loader, as binfmt_misc does for the programs the tests start;
  # the cross toolchain's folder only where no arm64 C library is installed.
  if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QAV_QEMU_AARCH64})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QAV_QEMU_AARCH64} -L /usr/${qav_triple})
  endif()
endif()

# The package is for arm64, whatever the build machine's dpkg says.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

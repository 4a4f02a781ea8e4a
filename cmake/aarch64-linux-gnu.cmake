# Cross-compiles for arm64 Linux with Debian's GNU toolchain (g++-aarch64-linux-gnu), whose C and
# C++ libraries are in /usr/aarch64-linux-gnu; what it builds runs under qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages only from the cross toolchain's folder, and from any that the
# command line adds (an arm64 GoogleTest built from Debian's googletest sources, say); programs
# from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# nlohmann-json (for vorn-check and vorn-ls) is header-only, its CMake files in the host's
# /usr/share, outside the toolchain's folder: they are taken from there. Its headers are in
# /usr/include, which the cross compiler searches last, after its own C headers.
if(EXISTS /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake)
  set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "nlohmann-json's CMake files, which are the same on every architecture")
endif()
# pkg-config would otherwise name the host's libraries (libedit, ICU): only arm64 ones count.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest and GoogleTest's discovery run the test programs through qemu where it is installed.
find_program(VORN_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(VORN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORN_QEMU_AARCH64}")
endif()

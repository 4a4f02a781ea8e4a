# Cross-compiles to WebAssembly with the system interface (WASI): Debian's clang with its
# wasm32 sysroot (wasi-libc, libc++-dev-wasm32, libclang-rt-dev-wasm32), lld and LLVM's archiver.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_C_FLAGS_INIT "--sysroot=/usr")

# Archives of wasm objects are LLVM's to make: binutils' ar writes them with no index that
# wasm-ld can read ("archive has no index").
find_program(CMAKE_AR NAMES llvm-ar)
find_program(CMAKE_RANLIB NAMES llvm-ranlib)
if(NOT CMAKE_AR OR NOT CMAKE_RANLIB)
  message(FATAL_ERROR "No llvm-ar or llvm-ranlib: install Debian's llvm "
                      "(web/install-toolchain installs what the wasm build needs)")
endif()

# The C++ headers are named here, in place of those clang finds: with the sysroot /usr it would
# also search /usr/include/c++/v1, where the host's libc++ is, and the wasm32 headers'
# #include_next would reach it and then glibc's. The wasm32 libc++ folder is Debian's
# unversioned link, or else the newest of the LLVM versions' own.
file(GLOB vorn_versioned_cxx_includes LIST_DIRECTORIES true /usr/lib/llvm-*/include/wasm32-wasi/c++/v1)
list(SORT vorn_versioned_cxx_includes COMPARE NATURAL ORDER DESCENDING)
set(VORN_WASM_CXX_INCLUDE "")
foreach(folder IN ITEMS /usr/include/wasm32-wasi/c++/v1 ${vorn_versioned_cxx_includes})
  if(EXISTS "${folder}/__config")
    set(VORN_WASM_CXX_INCLUDE "${folder}")
    break()
  endif()
endforeach()
if(VORN_WASM_CXX_INCLUDE STREQUAL "")
  message(FATAL_ERROR "No libc++ headers for wasm32-wasi: install Debian's libc++-dev-wasm32 "
                      "(web/install-toolchain installs what the wasm build needs)")
endif()
# Debian's wasm32 C++ runtime has no unwinder: running out of memory aborts there.
set(CMAKE_CXX_FLAGS_INIT "--sysroot=/usr -stdlib++-isystem ${VORN_WASM_CXX_INCLUDE} -fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--sysroot=/usr")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)

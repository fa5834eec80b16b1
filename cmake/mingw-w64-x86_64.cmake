# Cross-compiling wobix for 64-bit Windows with Debian's mingw-w64 toolchain.
# The -posix variant of the compiler is the one whose libstdc++ has
# std::thread and std::mutex (the mixing thread needs them).
#   cmake --preset windows   (CMakePresets.json: this file, Release, build-win/)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WOBIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WOBIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WOBIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${WOBIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${WOBIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WOBIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable stands alone: the C and C++ runtimes and winpthreads are
# linked in, so only system DLLs are needed at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# The POSIX-thread variant of the compiler is used because GoogleTest needs
# std::mutex, which the win32-thread variant lacks. Every binary is linked
# statically (libgcc, libstdc++, winpthread), so it needs nothing beyond the
# system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORIZE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORIZE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORIZE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORIZE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORIZE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static pulls winpthread in as an archive as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests built here run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Floating point in SSE2 registers, as on x86-64: the x87 unit keeps
# intermediates in 80 bits, so a cost divided twice could round differently
# in its last bit from the same printout on Linux.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

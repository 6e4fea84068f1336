# Cross-compiles for 64-bit Windows with the posix-thread MinGW-w64 toolchain.
# Executables are run through Wine (see TVL_WINE_EMULATOR in the top-level
# CMakeLists.txt, which knows the build's Wine prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TVL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TVL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TVL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TVL_MINGW_TRIPLE}-windres)

# The dependency prefix built by scripts/setup (libcurl, jsoncpp, minizip,
# GoogleTest). Passed on the command line as TVL_DEPS_PREFIX.
set(CMAKE_FIND_ROOT_PATH /usr/${TVL_MINGW_TRIPLE} ${TVL_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Pick zlib's static archive, never the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

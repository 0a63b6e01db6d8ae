# Cross build for 64-bit Windows with Debian's MinGW-w64, posix-threads variant (the win32 variant
# has no std::thread, mutex or future). Used for the cross Qt and for the tool alike; see
# scripts/windows-build.sh.
#
# CORVANE_CROSS_ROOTS (cache variable or environment, a ;-list): prefixes holding libraries built
# for the target (the cross Qt, SQLite, GoogleTest), searched after the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

if(NOT CORVANE_CROSS_ROOTS AND DEFINED ENV{CORVANE_CROSS_ROOTS})
    set(CORVANE_CROSS_ROOTS "$ENV{CORVANE_CROSS_ROOTS}")
endif()
# try_compile projects run this file again: hand them the roots too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_CROSS_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${CORVANE_CROSS_ROOTS})

# Host programs (moc, uic, rcc from the host Qt, wine) come from the host; everything that is
# linked or included comes from the target roots only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here and run at build time (the Backup.mdb generator, test discovery) run
# under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

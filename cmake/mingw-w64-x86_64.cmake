# Cross-builds 64-bit Windows programs with Debian's mingw-w64 (the POSIX thread model,
# which std::thread needs). scripts/windows.sh passes this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VERILOOM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VERILOOM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VERILOOM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VERILOOM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VERILOOM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is one file: the compiler's own run-times and winpthreads linked in, so
# that nothing beyond the DLLs Windows ships is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine on this machine.
find_program(VERILOOM_WINE NAMES wine)
if(VERILOOM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VERILOOM_WINE})
endif()

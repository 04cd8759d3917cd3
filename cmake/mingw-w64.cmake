# Cross-build for 64-bit Windows with mingw-w64. The -posix compilers are the
# ones whose C++ library has std::thread and std::mutex; everything is linked
# statically, so station.dll and the programs need only the DLLs of Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRELLANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELLANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELLANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELLANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRELLANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The test programs run under Wine; CTest starts them through it.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

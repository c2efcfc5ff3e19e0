# Cross-builds 64-bit Windows programs on Debian with mingw-w64 GCC and runs
# them through Wine. Used by the `windows` preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model, named outright: the plain names may point at the
# win32 model, whose libstdc++ has no std::thread or std::mutex.
set(TANDEM_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TANDEM_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TANDEM_MINGW}-g++-posix)
set(CMAKE_AR ${TANDEM_MINGW}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TANDEM_MINGW}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")
set(CMAKE_RC_COMPILER ${TANDEM_MINGW}-windres)

# Programs come from the host; libraries, headers and packages only from the
# mingw root, so that no Linux header or library slips in.
set(CMAKE_FIND_ROOT_PATH /usr/${TANDEM_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without -static the programs need libstdc++, libgcc and winpthread DLLs
# beside them and exit 53, silently, when those are missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest (and test discovery) runs every Windows program through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Cross build for Windows x86-64 with MinGW-w64 (the posix-threads variant,
# so std::thread and friends work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PBR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PBR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PBR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PBR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PBR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the Windows executables under wine when it is installed.
find_program(PBR_WINE wine)
if(PBR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PBR_WINE})
endif()

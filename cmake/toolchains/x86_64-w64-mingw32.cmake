# Windows x64 with Debian's MinGW-w64 (the POSIX thread model, which the
# tests' std::thread needs); test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Programs carry MinGW's C++ runtime and thread library, so that they run
# where only the system's DLLs and kytext's are (wine included); the DLL
# links libgcc statically itself (cmake/exports.cmake).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(KYTEXT_WINE NAMES wine64 wine)
if(KYTEXT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KYTEXT_WINE})
endif()

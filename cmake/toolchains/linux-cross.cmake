# Shared by the Linux cross toolchain files: a Debian cross compiler for
# KYTEXT_TRIPLE (GCC, or Clang with --target when KYTEXT_CROSS_CLANG is
# set), the target's files under /usr/<triple> and, for programs and
# libraries installed through multiarch (libc6:<arch>, libsqlite3-0:<arch>),
# /usr/lib/<triple>. Test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${KYTEXT_TRIPLE})
if(KYTEXT_CROSS_CLANG)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${KYTEXT_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${KYTEXT_TRIPLE})
else()
  set(CMAKE_C_COMPILER ${KYTEXT_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${KYTEXT_TRIPLE}-g++)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${KYTEXT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One dynamic loader only: the multiarch one where libc6:<arch> is
# installed (it finds the multiarch libraries itself), otherwise the cross
# compiler's, under /usr/<triple>. Giving qemu -L /usr/<triple> while the
# multiarch libraries are in use would mix the two C libraries.
find_program(KYTEXT_QEMU qemu-${KYTEXT_QEMU_ARCH})
if(KYTEXT_QEMU)
  if(EXISTS "/usr/lib/${KYTEXT_TRIPLE}/libc.so.6")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KYTEXT_QEMU})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KYTEXT_QEMU} -L /usr/${KYTEXT_TRIPLE})
  endif()
endif()

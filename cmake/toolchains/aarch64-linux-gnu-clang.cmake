# aarch64 Linux with Debian's clang --target=aarch64-linux-gnu (over g++-aarch64-linux-gnu's headers and libraries); tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KYTEXT_TRIPLE aarch64-linux-gnu)
set(KYTEXT_QEMU_ARCH aarch64)
set(KYTEXT_CROSS_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

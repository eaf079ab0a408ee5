# aarch64 Linux with Debian's g++-aarch64-linux-gnu; tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KYTEXT_TRIPLE aarch64-linux-gnu)
set(KYTEXT_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

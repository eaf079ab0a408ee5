# s390x Linux with Debian's g++-s390x-linux-gnu; tests under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KYTEXT_TRIPLE s390x-linux-gnu)
set(KYTEXT_QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

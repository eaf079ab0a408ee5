# s390x Linux with Debian's clang --target=s390x-linux-gnu (over g++-s390x-linux-gnu's headers and libraries); tests under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KYTEXT_TRIPLE s390x-linux-gnu)
set(KYTEXT_QEMU_ARCH s390x)
set(KYTEXT_CROSS_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

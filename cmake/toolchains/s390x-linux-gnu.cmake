# Cross build for Linux on s390x with Debian's g++-s390x-linux-gnu; the
# tests run through qemu-user against the cross C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Compiled locales keep the byte order of the machine that made them: the
# emulated big-endian C library reads a C.UTF-8 made for it in the build
# folder (the tests on a terminal need it).
set(LUMO_BIG_ENDIAN_LOCALES ${CMAKE_BINARY_DIR}/locale)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu
    -E LOCPATH=${LUMO_BIG_ENDIAN_LOCALES})

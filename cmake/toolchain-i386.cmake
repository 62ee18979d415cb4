# SPDX-License-Identifier: MIT
# Cross build for Debian's i386 architecture on an amd64 Debian, with Debian's own cross compiler
# and its i386 libraries (multiarch): the program, the test suite and the Debian package, which
# then says i386 (in its file name, its Architecture field and the flags asked of dpkg-buildflags).
#
# What it needs, once, as root:
#   dpkg --add-architecture i386 && apt-get update
#   apt-get install g++-i686-linux-gnu pkgconf:i386 libgmp-dev:i386 libgtest-dev:i386
# Then, from the source tree (an amd64 kernel with 32-bit support runs i386 programs natively, so
# the suite runs as it is; a kernel without it, as in some virtual machines, needs qemu-user's
# qemu-i386 registered with binfmt_misc):
#   cmake --preset package -B build/package-i386 --toolchain cmake/toolchain-i386.cmake \
#         -DBUILD_TESTING=ON
#   cmake --build build/package-i386 && ctest --test-dir build/package-i386 -j2
#   (cd build/package-i386 && cpack -G DEB) && tests/deb_test.sh build/package-i386
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# pkgconf's i386 name reads the i386 libraries' .pc files (libgmp-dev:i386's), not the build
# machine's.
set(PKG_CONFIG_EXECUTABLE i686-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for i386")

# SPDX-License-Identifier: MIT
# The Debian package, made by CPack from the install rules ("cpack -G DEB" in a build folder):
# the program, its manual page and its documents under /usr, and nothing else. Its version is the
# project's, its dependencies are computed from the binary by dpkg-shlibdeps.

include(${CMAKE_CURRENT_LIST_DIR}/DebianBuildFlags.cmake)
option(COLLATZ1_DEBIAN_BUILDFLAGS
       "Build the program with dpkg-buildflags' flags, hardening included (for the package)" OFF)
if(COLLATZ1_DEBIAN_BUILDFLAGS)
  collatz1_debian_buildflags(collatz1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME collatz1)
set(CPACK_PACKAGE_VENDOR "the collatz1 authors")
set(CPACK_PACKAGE_CONTACT "collatz1 maintainers <collatz1@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collatz trajectory peak on arbitrary-precision integers")
# The extended description, a short summary of the manual page's; CPack indents it in the control
# file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "collatz1 follows the Collatz (3x + 1) trajectory of its built-in start,"
  "23035537407, on GMP integers, and prints the start, the largest value"
  "reached and the step at which it was first reached.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture the program is built for, which a cross build does not share with the machine
# that builds it; CPack would otherwise take the latter's (dpkg --print-architecture). Left unset
# without dpkg-dev, and then CPackProjectConfig.cmake stops cpack.
collatz1_debian_arch(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
# name_version_arch.deb, as Debian names its packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Control files with the modes Debian expects, whatever the builder's umask; the folders get
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS, set beside the install rules.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack installs the one component of the install rules rather than all of them, and so records
# its staging files in install_manifest_<component>.txt: install_manifest.txt stays the list that
# "cmake --install" wrote, which a user removes an install with.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/")
# Read by cpack: SOURCE_DATE_EPOCH from the changelog unless set, the tools cpack needs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_COLLATZ1_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog)
# Rewrites the package's ar archive with fixed member modes (see the script for why).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebArchive.cmake)

include(CPack)

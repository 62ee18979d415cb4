# SPDX-License-Identifier: MIT
# The Debian package, made by CPack from the install rules ("cpack -G DEB" in a build folder):
# the program, its manual page and its documents under /usr, and nothing else. Its version is the
# project's, its dependencies are computed from the binary by dpkg-shlibdeps.

option(COLLATZ1_DEBIAN_BUILDFLAGS
       "Build the program with dpkg-buildflags' flags, hardening included (for the package)" OFF)
if(COLLATZ1_DEBIAN_BUILDFLAGS)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianBuildFlags.cmake)
  collatz1_debian_buildflags(collatz1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME collatz1)
set(CPACK_PACKAGE_VENDOR "the collatz1 authors")
set(CPACK_PACKAGE_CONTACT "collatz1 maintainers <collatz1@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collatz trajectory peak on arbitrary-precision integers")
# The extended description, as lines of at most 80 columns; CPack indents them in the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "collatz1 follows one trajectory of the Collatz (3x + 1) iteration, from the"
  "built-in start 23035537407, on GMP integers, so that no value overflows."
  "Each iteration multiplies by 3, adds 1 and removes every factor 2 at once,"
  "with steps counted as the plain 3x + 1 map counts them; the search stops at"
  "the first odd value not larger than the start."
  "It prints the start, the largest value reached (the peak) and the step at"
  "which the peak was first reached, and says so when the trajectory comes back"
  "to its start or to its own peak.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# name_version_arch.deb, as Debian names its packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Control files and folders with the modes Debian expects, whatever the builder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)

include(CPack)

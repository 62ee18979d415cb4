# SPDX-License-Identifier: MIT
# Read by cpack for each generator. Without "file" and dpkg-shlibdeps, the DEB generator computes
# no dependencies and still makes a package, one that installs without libgmp10 and then fails to
# start; stop here instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool file dpkg-shlibdeps)
    find_program(collatz1_${tool}_path ${tool})
    if(NOT collatz1_${tool}_path)
      message(FATAL_ERROR
        "cpack: ${tool} is missing, so the package's dependencies cannot be computed "
        "(apt-get install file dpkg-dev)")
    endif()
  endforeach()
endif()

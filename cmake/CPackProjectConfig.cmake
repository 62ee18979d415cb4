# SPDX-License-Identifier: MIT
# Read by cpack for each generator; for the Debian package, checks what cpack needs and sets
# SOURCE_DATE_EPOCH. Without "file" and dpkg-shlibdeps, the DEB generator computes no dependencies
# and still makes a package, one that installs without libgmp10 and then fails to start; without
# ar, DebArchive.cmake cannot give the archive fixed modes. Stop here instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool file dpkg-shlibdeps dpkg-parsechangelog ar)
    find_program(collatz1_${tool}_path ${tool})
    if(NOT collatz1_${tool}_path)
      message(FATAL_ERROR
        "cpack: ${tool} is missing, so the package cannot be made as Debian makes its own "
        "(apt-get install file dpkg-dev binutils)")
    endif()
  endforeach()

  # Set at configure time from dpkg-architecture, which a folder configured without dpkg-dev
  # lacked; CPack would then label a cross build with the build machine's architecture.
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "cpack: the package's architecture is unknown: dpkg-architecture was "
                        "missing when this folder was configured; configure it again")
  endif()

  # CPack stamps every file, the archives and their compressed headers with SOURCE_DATE_EPOCH when
  # it is set, and with the clock otherwise. Debian's tools take it from the changelog's top entry
  # when nobody set it, so that two builds of one source give the same package; so does this.
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    execute_process(
      COMMAND ${collatz1_dpkg-parsechangelog_path} -l ${CPACK_COLLATZ1_CHANGELOG} -STimestamp
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "cpack: dpkg-parsechangelog gives no date for ${CPACK_COLLATZ1_CHANGELOG}")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()

# SPDX-License-Identifier: MIT
# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS), with CPACK_PACKAGE_FILES
# naming them: rewrites the outer ar archive of each .deb with GNU "ar rcD", which gives every
# member mode 0644, owner 0 and time 0, and keeps the members and their order.
#
# CPack writes the ar members with modes that follow the builder's umask (100664 under umask 002)
# and has no setting for them, so two builds would differ there alone. Rewriting the archive here
# fixes this for every way cpack is run (the package workflow, or cpack in any build folder);
# running cpack under umask 022 would only fix it for those who go through a wrapper that does so.
# dpkg, dpkg-deb and lintian read the result as they read dpkg-deb's own.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(members_dir "${package}.members")
  file(REMOVE_RECURSE "${members_dir}")
  file(MAKE_DIRECTORY "${members_dir}")
  # collatz1_ar_path: found by CPackProjectConfig.cmake before the package was made.
  execute_process(COMMAND ${collatz1_ar_path} t ${package}
                  OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  execute_process(COMMAND ${collatz1_ar_path} x ${package}
                  WORKING_DIRECTORY "${members_dir}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  execute_process(COMMAND ${collatz1_ar_path} rcD ${package} ${members}
                  WORKING_DIRECTORY "${members_dir}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${members_dir}")
endforeach()

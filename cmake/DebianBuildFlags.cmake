# SPDX-License-Identifier: MIT
# collatz1_debian_buildflags(TARGET): compiles and links TARGET with the flags Debian builds its own
# packages with, as dpkg-buildflags gives them, with every hardening feature turned on: fortified
# libc calls (_FORTIFY_SOURCE), the stack protector, and full RELRO with immediate binding
# (-z relro -z now; Debian 12 leaves out "now" unless hardening=+all asks for it).
#
# The flags are read at configure time and attached to the one target that is shipped, rather
# than to CMAKE_CXX_FLAGS: the tests and benchmarks keep the project's own flags, and the
# packaged program gets whatever the installed dpkg-dev considers right, without the tree
# spelling out any of it.
function(collatz1_debian_buildflags target)
  find_program(COLLATZ1_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source tree: dpkg-buildflags maps the current folder to "." in
    # -ffile-prefix-map, which keeps build paths out of the binary.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${COLLATZ1_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${kind} ${flags})
    message(STATUS "${target}: ${kind} from dpkg-buildflags: ${flags}")
  endforeach()
  target_compile_options(${target} PRIVATE ${CPPFLAGS} ${CXXFLAGS})
  target_link_options(${target} PRIVATE ${LDFLAGS})
endfunction()

# SPDX-License-Identifier: MIT
# What Debian's own tools say about this build: the architecture that the C++ compiler builds for,
# and the flags that Debian builds its packages with for that architecture.

# collatz1_debian_arch(VAR): Debian's name for the architecture that the C++ compiler builds for
# (amd64, i386, ...), as dpkg-architecture maps the compiler's own GNU triplet; a cross compiler
# thus gives its target, not the machine that runs the build. VAR is left empty without
# dpkg-architecture (dpkg-dev), so that a plain build configures anywhere.
function(collatz1_debian_arch var)
  set(${var} "" PARENT_SCOPE)
  find_program(COLLATZ1_DPKG_ARCHITECTURE dpkg-architecture)
  if(NOT COLLATZ1_DPKG_ARCHITECTURE)
    return()
  endif()
  set(target_option)
  if(CMAKE_CXX_COMPILER_TARGET)
    set(target_option "${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${target_option} -dumpmachine
    OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR triplet STREQUAL "")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -dumpmachine failed: ${status}")
  endif()
  # A triplet that is not Debian's own spelling (clang's x86_64-pc-linux-gnu) still maps, with a
  # warning on standard error that is shown only when the mapping fails.
  execute_process(
    COMMAND ${COLLATZ1_DPKG_ARCHITECTURE} -t${triplet} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR arch STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for ${triplet}: ${errors}")
  endif()
  set(${var} ${arch} PARENT_SCOPE)
endfunction()

# collatz1_debian_buildflags(TARGET): compiles and links TARGET with the flags Debian builds its own
# packages with, as dpkg-buildflags gives them for the compiler's architecture, with every
# hardening feature turned on: fortified libc calls (_FORTIFY_SOURCE), the stack protector, full
# RELRO with immediate binding (-z relro -z now; Debian 12 leaves out "now" unless hardening=+all
# asks for it), and a position-independent executable.
#
# The flags are read at configure time and attached to the targets that ask for them, rather
# than to CMAKE_CXX_FLAGS: the tests keep the project's own flags, and the hardened targets get
# whatever the installed dpkg-dev considers right, without the tree spelling out any of it.
function(collatz1_debian_buildflags target)
  find_program(COLLATZ1_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  # dpkg-buildflags answers for DEB_HOST_ARCH, the build machine's unless set; the compiler's
  # is wanted, since Debian's flags differ between architectures (from Debian 13 on).
  collatz1_debian_arch(arch)
  if(arch STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture is missing (apt-get install dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source tree: dpkg-buildflags maps the current folder to "." in
    # -ffile-prefix-map, which keeps the source tree's path out of the binary.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=${arch}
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
    message(STATUS "${target}: ${kind} from dpkg-buildflags for ${arch}: ${flags}")
  endforeach()
  # The build tree's path too, for a build folder outside the source tree, where the compiler runs
  # and which DW_AT_comp_dir records. Given last, so that it wins for a build folder inside the
  # source tree, and the binary is then the same wherever its build folder lies.
  target_compile_options(${target} PRIVATE ${CPPFLAGS} ${CXXFLAGS}
                                           -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  target_link_options(${target} PRIVATE ${LDFLAGS})
  # Debian's gcc and clang build position-independent executables by default, so dpkg-buildflags
  # asks for none; CMake's own -fPIE and -pie make sure of it with any compiler.
  # An object library that goes into an executable is compiled as the program's own code is:
  # -fPIE, where POSITION_INDEPENDENT_CODE would give a library's -fPIC.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    include(CheckPIESupported)
    check_pie_supported()
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
  else()
    target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
endfunction()

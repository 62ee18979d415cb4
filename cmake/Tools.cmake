# SPDX-License-Identifier: MIT
# The outside tools that tests call, looked for once and cached, so that one can be given as a
# path (-DCOLLATZ1_CLANG_FORMAT=/usr/bin/clang-format-14), which its tests are given (but git, which
# the tree's checks also call from PATH). A missing tool is a configure error naming its Debian
# package under COLLATZ1_REQUIRE_TOOLS; elsewhere its tests are disabled. include()d by the top
# CMakeLists.txt; Instruments.cmake and the CMakeLists.txt of tests/ and bench/ call its functions.
option(COLLATZ1_REQUIRE_TOOLS "Fail configuring on a missing tool; else disable its tests" OFF)

# collatz1_find_tool(VAR PROGRAM PACKAGE [find_program's options...])
function(collatz1_find_tool var program package)
  find_program(${var} ${program} ${ARGN})
  if(NOT EXISTS "${${var}}" AND COLLATZ1_REQUIRE_TOOLS)
    message(SEND_ERROR "missing ${program}; install it with: apt-get install ${package}")
  elseif(NOT EXISTS "${${var}}")
    message(STATUS "missing ${program} (Debian package ${package}): the tests calling it are off")
  endif()
endfunction()

# collatz1_add_test(NAME NEEDS VAR... COMMAND ...): add_test(), disabled when a tool is missing.
function(collatz1_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;COMMAND")
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  foreach(var IN LISTS arg_NEEDS)
    if(NOT EXISTS "${${var}}")
      set_tests_properties(${name} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()

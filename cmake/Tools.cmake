# SPDX-License-Identifier: MIT
# The outside tools that tests call, looked for once at configure time. A developer's preset sets
# COLLATZ1_REQUIRE_TOOLS, and there a missing tool stops the configure step with the package to
# install; a plain build registers the tests whose tool is missing as disabled, so that CTest's
# summary lists each as not run, rather than failing it later with "not found" or leaving it out.

option(COLLATZ1_REQUIRE_TOOLS
       "Stop configuring when a tool that a test calls is missing, instead of disabling the test" OFF)

# collatz1_find_tool(VAR PROGRAM PACKAGE [HINTS DIR...]): the path of PROGRAM in VAR (cached, so
# that it can be given by hand), or VAR-NOTFOUND; PACKAGE is the Debian package that provides it.
# A path given by hand that names no file counts as missing, as a program not found does.
function(collatz1_find_tool var program package)
  find_program(${var} ${program} ${ARGN})
  set_property(GLOBAL PROPERTY collatz1_tool_${var} "${program} (Debian package ${package})")
  if(NOT ${var} OR (IS_ABSOLUTE "${${var}}" AND NOT EXISTS "${${var}}"))
    set_property(GLOBAL PROPERTY collatz1_missing_${var} TRUE)
    set_property(GLOBAL APPEND PROPERTY collatz1_missing_programs ${program})
    set_property(GLOBAL APPEND PROPERTY collatz1_missing_packages ${package})
  endif()
endfunction()

# collatz1_require_tools(): called once every tool has been looked for. Where tools are required,
# stops the configure step naming every missing one at once, rather than one per attempt.
function(collatz1_require_tools)
  get_property(programs GLOBAL PROPERTY collatz1_missing_programs)
  if(NOT COLLATZ1_REQUIRE_TOOLS OR NOT programs)
    return()
  endif()
  get_property(packages GLOBAL PROPERTY collatz1_missing_packages)
  list(REMOVE_DUPLICATES packages)
  list(JOIN programs ", " programs)
  list(JOIN packages " " packages)
  message(FATAL_ERROR "missing: ${programs}; install them with: apt-get install ${packages}")
endfunction()

# collatz1_add_test(NAME NEEDS VAR... COMMAND ...): add_test(NAME ... COMMAND ...), disabled when a
# tool VAR (found by collatz1_find_tool) is missing: CTest then reports it as not run ("Disabled")
# and its run still passes; configure names the missing tools.
function(collatz1_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;COMMAND")
  set(missing)
  foreach(var IN LISTS arg_NEEDS)
    get_property(absent GLOBAL PROPERTY collatz1_missing_${var})
    if(absent)
      get_property(what GLOBAL PROPERTY collatz1_tool_${var})
      list(APPEND missing "${what}")
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  if(missing)
    list(JOIN missing ", " missing)
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
    # Where tools are required, collatz1_require_tools() stops the configure step instead.
    if(NOT COLLATZ1_REQUIRE_TOOLS)
      message(STATUS "Test ${name} is disabled: missing ${missing}")
    endif()
  endif()
endfunction()

# SPDX-License-Identifier: MIT
# The outside tools that tests call, looked for once at configure time. A developer's preset sets
# COLLATZ1_REQUIRE_TOOLS, and there a missing tool stops the configure step with the package to
# install; a plain build leaves out the tests whose tool is missing and says which and why, so
# that no test fails later with "not found".

option(COLLATZ1_REQUIRE_TOOLS
       "Stop configuring when a tool that a test calls is missing, instead of leaving the test out" OFF)

# collatz1_find_tool(VAR PROGRAM PACKAGE): the path of PROGRAM in VAR (cached, so that it can be
# given by hand), or VAR-NOTFOUND; PACKAGE is the Debian package that provides it.
function(collatz1_find_tool var program package)
  find_program(${var} ${program})
  set_property(GLOBAL PROPERTY collatz1_tool_${var} "${program} (Debian package ${package})")
  if(NOT ${var})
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

# collatz1_add_test(NAME NEEDS VAR... COMMAND ...): add_test(NAME ... COMMAND ...) when every tool
# VAR (found by collatz1_find_tool) is there; otherwise the test is not registered, and configure
# says so; if(TEST NAME) tells which.
function(collatz1_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;COMMAND")
  set(missing)
  foreach(var IN LISTS arg_NEEDS)
    if(NOT ${var})
      get_property(what GLOBAL PROPERTY collatz1_tool_${var})
      list(APPEND missing "${what}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    # Where tools are required, collatz1_require_tools() stops the configure step instead.
    if(NOT COLLATZ1_REQUIRE_TOOLS)
      message(STATUS "Test ${name} is not registered: missing ${missing}")
    endif()
    return()
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
endfunction()

# SPDX-License-Identifier: MIT
# Optional instrumentation of every target (sanitizers, coverage) and the
# checks that run as tests over the whole tree (memcheck, clang-tidy,
# cppcheck, clang-format, the license lines, the coverage report). Each is off
# by default and turned on by the developers' presets, so a plain build needs
# none of the tools; the tools are looked for as cmake/Tools.cmake says.

option(COLLATZ1_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COLLATZ1_COVERAGE "Build every target with coverage instrumentation (gcc or clang)" OFF)
option(COLLATZ1_MEMCHECK "Run the built program under valgrind memcheck in the tests" OFF)
option(COLLATZ1_STATIC_CHECKS "Run clang-tidy, cppcheck and clang-format over every C++ file as tests" OFF)

if(COLLATZ1_SANITIZE AND (COLLATZ1_COVERAGE OR COLLATZ1_MEMCHECK))
  message(FATAL_ERROR "COLLATZ1_SANITIZE cannot be combined with COLLATZ1_COVERAGE or COLLATZ1_MEMCHECK")
endif()

# Linked by every target through collatz1_cxx_target.
add_library(collatz1_instrumentation INTERFACE)
if(COLLATZ1_SANITIZE)
  # No recovery: the first finding ends the process with a failure status,
  # so that CTest sees it instead of a report lost in a passing test's log.
  set(collatz1_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_compile_options(collatz1_instrumentation INTERFACE
    ${collatz1_sanitize_flags} -fno-omit-frame-pointer)
  target_link_options(collatz1_instrumentation INTERFACE ${collatz1_sanitize_flags})
endif()
if(COLLATZ1_COVERAGE)
  target_compile_options(collatz1_instrumentation INTERFACE --coverage)
  target_link_options(collatz1_instrumentation INTERFACE --coverage)
endif()

# collatz1.cpp is compiled twice, as the program and as the copy under test.
# gcov marks a call's exception edge as such only in the copy where an
# exception could be seen, and gcovr then counts the other copy's edges as
# missed branches. The program throws nothing and calls only C functions, so
# under coverage both copies are built without exceptions and have no such
# edges at all.
function(collatz1_program_object target)
  if(COLLATZ1_COVERAGE)
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
endfunction()

# The properties that make a test part of the suite that the coverage gate judges: it runs after
# the counts are reset, and the report waits for it. Every test but the gate's own two gets them:
# gtest_discover_tests(... PROPERTIES ${COLLATZ1_SUITE_PROPERTIES}) for discovered tests, and
# collatz1_join_suite() at the end of each directory for the others.
#
# The report requires a fixture that every test of the suite sets up, rather than cleaning up
# after them: CTest then runs it after the whole suite however it orders the tests, and pulls the
# whole suite in when the report is asked for alone, while a run of part of the suite (-R,
# --rerun-failed) leaves the report out instead of failing it for lines it did not ask to run.
set(COLLATZ1_SUITE_PROPERTIES)
if(COLLATZ1_COVERAGE)
  set(COLLATZ1_SUITE_PROPERTIES
      FIXTURES_REQUIRED collatz1_coverage_reset FIXTURES_SETUP collatz1_coverage_counts)
endif()

function(collatz1_join_suite)
  if(NOT COLLATZ1_COVERAGE)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests coverage.reset coverage.report)
  if(tests)
    set_tests_properties(${tests} PROPERTIES ${COLLATZ1_SUITE_PROPERTIES})
  endif()
endfunction()

# The gcov that reads the compiler's counts: gcc's own of the same version, or llvm-cov's gcov
# mode for clang; gcovr runs it as given.
function(collatz1_find_gcov)
  string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    collatz1_find_tool(COLLATZ1_GCOV gcov-${major} gcc-${major})
    set(COLLATZ1_GCOV_COMMAND "${COLLATZ1_GCOV}" PARENT_SCOPE)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    collatz1_find_tool(COLLATZ1_GCOV llvm-cov-${major} llvm-${major})
    set(COLLATZ1_GCOV_COMMAND "${COLLATZ1_GCOV} gcov" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "COLLATZ1_COVERAGE needs gcc or clang, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
endfunction()

# Tests over the whole tree and over the built program; called once the
# targets exist.
function(collatz1_quality_tests)
  set(scripts ${PROJECT_SOURCE_DIR}/scripts)

  if(COLLATZ1_MEMCHECK)
    collatz1_find_tool(COLLATZ1_VALGRIND valgrind valgrind)
    foreach(case report full)
      collatz1_add_test(memcheck.${case} NEEDS COLLATZ1_VALGRIND COMMAND
        ${PROJECT_SOURCE_DIR}/tests/memcheck.sh ${COLLATZ1_VALGRIND} $<TARGET_FILE:collatz1> ${case})
      if(TEST memcheck.${case})
        set_tests_properties(memcheck.${case} PROPERTIES TIMEOUT 120)
      endif()
    endforeach()
  endif()

  if(COLLATZ1_STATIC_CHECKS)
    # clang-tidy reads every C++ file through its compile command, the benchmark's included.
    if(NOT CMAKE_EXPORT_COMPILE_COMMANDS OR NOT COLLATZ1_BUILD_BENCHMARKS)
      message(FATAL_ERROR "COLLATZ1_STATIC_CHECKS needs CMAKE_EXPORT_COMPILE_COMMANDS and "
                          "COLLATZ1_BUILD_BENCHMARKS, so that clang-tidy can check every file")
    endif()
    set(check ${scripts}/static_check.sh ${PROJECT_SOURCE_DIR})
    collatz1_find_tool(COLLATZ1_CLANG_TIDY clang-tidy clang-tidy)
    collatz1_find_tool(COLLATZ1_CPPCHECK cppcheck cppcheck)
    collatz1_find_tool(COLLATZ1_CLANG_FORMAT clang-format clang-format)
    collatz1_add_test(static.clang_tidy NEEDS COLLATZ1_CLANG_TIDY
                      COMMAND ${check} clang-tidy ${COLLATZ1_CLANG_TIDY} ${PROJECT_BINARY_DIR})
    collatz1_add_test(static.cppcheck NEEDS COLLATZ1_CPPCHECK
                      COMMAND ${check} cppcheck ${COLLATZ1_CPPCHECK})
    collatz1_add_test(static.clang_format NEEDS COLLATZ1_CLANG_FORMAT
                      COMMAND ${check} clang-format ${COLLATZ1_CLANG_FORMAT})
    add_test(NAME static.license COMMAND ${check} license)
    get_property(static_tests DIRECTORY PROPERTY TESTS)
    list(FILTER static_tests INCLUDE REGEX "^static\\.")
    set_tests_properties(${static_tests} PROPERTIES TIMEOUT 900)
  endif()

  if(COLLATZ1_COVERAGE)
    collatz1_find_tool(COLLATZ1_GCOVR gcovr gcovr)
    collatz1_find_gcov()
    # Counts from an earlier run would hide code that this run no longer reaches.
    add_test(NAME coverage.reset
             COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${PROJECT_BINARY_DIR}
                     -P ${PROJECT_SOURCE_DIR}/cmake/RemoveCoverageCounts.cmake)
    set_tests_properties(coverage.reset PROPERTIES FIXTURES_SETUP collatz1_coverage_reset)
    collatz1_add_test(coverage.report NEEDS COLLATZ1_GCOVR COLLATZ1_GCOV COMMAND
      ${scripts}/coverage.sh ${COLLATZ1_GCOVR} ${COLLATZ1_GCOV_COMMAND} ${PROJECT_SOURCE_DIR}
      ${PROJECT_BINARY_DIR})
    if(TEST coverage.report)
      set_tests_properties(coverage.report PROPERTIES
        FIXTURES_REQUIRED "collatz1_coverage_reset;collatz1_coverage_counts" TIMEOUT 300)
    endif()
  endif()
  collatz1_join_suite()
endfunction()

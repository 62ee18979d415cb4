# SPDX-License-Identifier: MIT
# Optional instrumentation of every target (sanitizers, coverage) and the
# checks over the whole tree (memcheck, clang-tidy, cppcheck, clang-format
# and licensecheck as tests; the coverage gate as a build target). Each is off
# by default and turned on by the developers' presets, so a plain build needs
# none of the tools; the tools are looked for as cmake/Tools.cmake says.

option(COLLATZ1_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COLLATZ1_COVERAGE "Build every target with coverage instrumentation (gcc or clang)" OFF)
option(COLLATZ1_MEMCHECK "Run the built program under valgrind memcheck in the tests" OFF)
option(COLLATZ1_STATIC_CHECKS
       "Run clang-tidy, cppcheck and clang-format over every C++ file, licensecheck over every file, as tests" OFF)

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

# collatz1.cpp is compiled twice, as the program and as the copy under test. gcc 12's gcov
# leaves the exception edges of a block that never runs unlabelled, so gcovr's
# --exclude-throw-branches cannot drop them and counts them as missed branches (30 of 32 on
# Debian 12). The program throws nothing and calls only C functions, so gcc's copies under
# coverage are built without exceptions and have no such edges at all; clang's gcov labels them,
# and its copies keep the language's default.
function(collatz1_program_object target)
  if(COLLATZ1_COVERAGE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
endfunction()

# Counts that a run of the old code left are stale once an object is recompiled, and the next run
# of it has libgcov complain on standard error ("overwriting an existing profile data with a
# different checksum"), which fails the tests that read its standard error. So every ctest run of
# a coverage build starts from no counts: CTest runs CTEST_CUSTOM_PRE_TEST once, before it reads
# the test lists (and so before gtest_discover_tests runs the test programs to list their tests)
# and before any test, whatever -R, -E or -j; one process clears them, so nothing races with it.
function(collatz1_clear_counts_before_tests)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CTestCustom.cmake @ONLY CONTENT [[
# Made by cmake/QualityGates.cmake: every ctest run of this coverage build starts from no counts.
set(CTEST_CUSTOM_PRE_TEST "find \"@PROJECT_BINARY_DIR@\" -name *.gcda -delete")
]])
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

# Every target that "all" builds, in DIRECTORY and below, into VAR; CTest's dashboard targets
# (Continuous, Experimental, ...) are left out of "all", and so are left out here.
function(collatz1_targets_below var directory)
  get_property(all_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(targets)
  foreach(target IN LISTS all_targets)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT excluded)
      list(APPEND targets ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    collatz1_targets_below(below ${subdirectory})
    list(APPEND targets ${below})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

# The coverage gate is a build target, not a test: "cmake --build <dir> --target coverage" clears
# the counts, runs the whole suite and judges the counts of that one run, so that no run of part
# of the suite by hand (ctest -R, -E, --rerun-failed) is ever judged, or fails, for coverage.
function(collatz1_coverage_target)
  collatz1_find_tool(COLLATZ1_GCOVR gcovr gcovr)
  collatz1_find_gcov()
  if(NOT COLLATZ1_GCOVR OR NOT COLLATZ1_GCOV)
    # Where tools are required, collatz1_require_tools() stops the configure step instead.
    if(NOT COLLATZ1_REQUIRE_TOOLS)
      message(STATUS "Target coverage is not made: missing gcovr (Debian package gcovr) or the compiler's gcov")
    endif()
    return()
  endif()
  add_custom_target(coverage
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/coverage.sh ${COLLATZ1_GCOVR} "${COLLATZ1_GCOV_COMMAND}"
            ${CMAKE_CTEST_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
    USES_TERMINAL VERBATIM
    COMMENT "Running the whole suite and judging the coverage of collatz1.cpp")
  # The suite runs what the build makes: all of it is built first.
  collatz1_targets_below(targets ${PROJECT_SOURCE_DIR})
  add_dependencies(coverage ${targets})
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
      set_tests_properties(memcheck.${case} PROPERTIES TIMEOUT 120)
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
    # run-clang-tidy, which spreads clang-tidy over the database, comes with clang-tidy: the one
    # beside the clang-tidy found (in /usr/lib/llvm-N/bin on Debian) first.
    set(tidy_home)
    if(COLLATZ1_CLANG_TIDY)
      file(REAL_PATH "${COLLATZ1_CLANG_TIDY}" tidy_home)
      cmake_path(GET tidy_home PARENT_PATH tidy_home)
    endif()
    collatz1_find_tool(COLLATZ1_RUN_CLANG_TIDY run-clang-tidy clang-tidy HINTS ${tidy_home})
    collatz1_find_tool(COLLATZ1_CPPCHECK cppcheck cppcheck)
    collatz1_find_tool(COLLATZ1_CLANG_FORMAT clang-format clang-format)
    collatz1_find_tool(COLLATZ1_LICENSECHECK licensecheck licensecheck)
    collatz1_add_test(static.clang_tidy NEEDS COLLATZ1_RUN_CLANG_TIDY COLLATZ1_CLANG_TIDY
                      COMMAND ${check} clang-tidy ${COLLATZ1_RUN_CLANG_TIDY} ${COLLATZ1_CLANG_TIDY}
                              ${PROJECT_BINARY_DIR})
    collatz1_add_test(static.cppcheck NEEDS COLLATZ1_CPPCHECK
                      COMMAND ${check} cppcheck ${COLLATZ1_CPPCHECK})
    collatz1_add_test(static.clang_format NEEDS COLLATZ1_CLANG_FORMAT
                      COMMAND ${check} clang-format ${COLLATZ1_CLANG_FORMAT})
    collatz1_add_test(static.license NEEDS COLLATZ1_LICENSECHECK
                      COMMAND ${check} license ${COLLATZ1_LICENSECHECK})
    get_property(static_tests DIRECTORY PROPERTY TESTS)
    list(FILTER static_tests INCLUDE REGEX "^static\\.")
    set_tests_properties(${static_tests} PROPERTIES TIMEOUT 900)
  endif()

  if(COLLATZ1_COVERAGE)
    collatz1_clear_counts_before_tests()
    collatz1_coverage_target()
  endif()
endfunction()

# SPDX-License-Identifier: MIT
# Optional instrumentation of every target (sanitizers, coverage) and the
# checks that run as tests over the whole tree (memcheck, clang-tidy,
# cppcheck, clang-format, the coverage report). Each is off by default and
# turned on by the presets that want it, so a plain build needs none of the
# tools; a gate that is on and cannot find its tool stops the configure step.

option(COLLATZ1_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COLLATZ1_COVERAGE "Build every target with gcc's coverage instrumentation" OFF)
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

# Tests over the whole tree and over the built program; called once the
# targets exist.
function(collatz1_quality_tests)
  set(scripts ${PROJECT_SOURCE_DIR}/scripts)

  if(COLLATZ1_MEMCHECK)
    find_program(VALGRIND_EXECUTABLE valgrind REQUIRED)
    foreach(case report full)
      add_test(NAME memcheck.${case}
               COMMAND ${PROJECT_SOURCE_DIR}/tests/memcheck.sh ${VALGRIND_EXECUTABLE} $<TARGET_FILE:collatz1> ${case})
      set_tests_properties(memcheck.${case} PROPERTIES TIMEOUT 120)
    endforeach()
  endif()

  if(COLLATZ1_STATIC_CHECKS)
    find_program(GIT_EXECUTABLE git REQUIRED)
    find_program(CLANG_TIDY_EXECUTABLE clang-tidy REQUIRED)
    find_program(CPPCHECK_EXECUTABLE cppcheck REQUIRED)
    find_program(CLANG_FORMAT_EXECUTABLE clang-format REQUIRED)
    if(NOT CMAKE_EXPORT_COMPILE_COMMANDS)
      message(FATAL_ERROR "COLLATZ1_STATIC_CHECKS needs CMAKE_EXPORT_COMPILE_COMMANDS for clang-tidy")
    endif()
    add_test(NAME static.clang_tidy
             COMMAND ${scripts}/static_check.sh clang-tidy ${CLANG_TIDY_EXECUTABLE} ${PROJECT_BINARY_DIR})
    add_test(NAME static.cppcheck
             COMMAND ${scripts}/static_check.sh cppcheck ${CPPCHECK_EXECUTABLE})
    add_test(NAME static.clang_format
             COMMAND ${scripts}/static_check.sh clang-format ${CLANG_FORMAT_EXECUTABLE})
    set_tests_properties(static.clang_tidy static.cppcheck static.clang_format PROPERTIES
                         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} TIMEOUT 900)
  endif()

  if(COLLATZ1_COVERAGE)
    find_program(GCOVR_EXECUTABLE gcovr REQUIRED)
    # Counts from an earlier run would hide code that this run no longer
    # reaches, so every build starts the counts afresh.
    add_custom_target(collatz1_coverage_reset ALL
      COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${PROJECT_BINARY_DIR}
              -P ${PROJECT_SOURCE_DIR}/cmake/RemoveCoverageCounts.cmake
      COMMENT "Removing coverage counts of earlier runs")
    # Run by the coverage-report test preset, after the whole suite has run.
    add_test(NAME coverage.report
             COMMAND ${scripts}/coverage.sh ${GCOVR_EXECUTABLE} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    set_tests_properties(coverage.report PROPERTIES LABELS coverage_report TIMEOUT 300)
  endif()
endfunction()

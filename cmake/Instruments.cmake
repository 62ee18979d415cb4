# SPDX-License-Identifier: MIT
# The instruments that the presets turn on, off by default so that a plain build needs none of
# their tools: the sanitizers, gcc's coverage counts and its target, clang-tidy, valgrind and the
# static checks (tests/CMakeLists.txt registers their tests). include()d by the top
# CMakeLists.txt, which calls collatz1_instrument_targets() once every target exists.

option(COLLATZ1_SANITIZE "Build every target with AddressSanitizer and UBSan" OFF)
option(COLLATZ1_COVERAGE "Build every target with gcc's coverage counts (target coverage)" OFF)
option(COLLATZ1_MEMCHECK "Run the built program under valgrind memcheck in the tests" OFF)
option(COLLATZ1_STATIC_CHECKS "Check the tree's files (clang-tidy, cppcheck, ...: tests/)" OFF)

# The tree's C++ files, which clang-tidy, cppcheck and clang-format read.
file(GLOB COLLATZ1_CXX_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*.cpp
  ${PROJECT_SOURCE_DIR}/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
  ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/doc/*.cpp)

# Every target made after this point takes these; no sanitizer recovers, so a finding fails.
if(COLLATZ1_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(COLLATZ1_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "COLLATZ1_COVERAGE needs gcc, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(--coverage)
  add_link_options(--coverage)
  # gcc 12's gcov leaves the exception edges of a block that never runs unlabelled, which gcovr
  # counts as missed; collatz1.cpp calls only C functions, and is built without exceptions (until
  # the gate's machine runs a gcov that labels them).
  set_source_files_properties(collatz1.cpp PROPERTIES COMPILE_OPTIONS -fno-exceptions)
endif()
if(COLLATZ1_STATIC_CHECKS)
  # clang-tidy (.clang-tidy) beside the compiler, on every C++ file the build compiles.
  collatz1_find_tool(COLLATZ1_CLANG_TIDY clang-tidy clang-tidy)
  if(EXISTS "${COLLATZ1_CLANG_TIDY}")
    set(CMAKE_CXX_CLANG_TIDY ${COLLATZ1_CLANG_TIDY} --quiet)
  endif()
endif()

# Once every target exists: a C++ file of the tree that no target compiles, which clang-tidy would
# miss, stops the configure step; the coverage target depends on every target.
function(collatz1_instrument_targets)
  get_property(folders DIRECTORY PROPERTY SUBDIRECTORIES)
  set(targets)
  set(compiled)
  foreach(folder IN ITEMS ${PROJECT_SOURCE_DIR} ${folders})
    get_property(in_folder DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER in_folder EXCLUDE REGEX "^(Continuous|Experimental|Nightly)")
    list(APPEND targets ${in_folder})
    foreach(target IN LISTS in_folder)
      get_target_property(sources ${target} SOURCES)
      list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
      list(APPEND compiled ${sources})
    endforeach()
  endforeach()
  if(COLLATZ1_STATIC_CHECKS)
    set(not_compiled ${COLLATZ1_CXX_SOURCES})
    list(FILTER not_compiled INCLUDE REGEX "\\.cpp$")
    list(REMOVE_ITEM not_compiled ${compiled})
    if(not_compiled)
      message(FATAL_ERROR "clang-tidy checks only what this build compiles, and no target "
        "compiles '${not_compiled}' (COLLATZ1_BUILD_BENCHMARKS?)")
    endif()
  endif()
  if(COLLATZ1_COVERAGE)
    collatz1_coverage_target(${targets})
  endif()
endfunction()

# The coverage check is a build target, not a test, so that no partial run of the suite is judged:
# it builds every target, runs the whole suite and judges its counts (gcovr.cfg).
function(collatz1_coverage_target)
  # Counts of old code make libgcov complain on standard error, failing the tests that read it:
  # CTest deletes them before it lists the tests (which runs the test programs) and runs any.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CTestCustom.cmake @ONLY CONTENT [[
set(CTEST_CUSTOM_PRE_TEST "find \"@PROJECT_BINARY_DIR@\" -name *.gcda -delete")
]])
  collatz1_find_tool(COLLATZ1_GCOVR gcovr gcovr)
  if(NOT EXISTS "${COLLATZ1_GCOVR}")
    return()
  endif()
  # gcovr 5 (Debian 12's: goes once the gate's machine runs 13) prints the branch table with
  # --branches, 7 and later with --txt-metric=branch; 8.3 and later keep each compiled copy's lines
  # apart (the copy under test's main never runs) unless told.
  execute_process(COMMAND ${COLLATZ1_GCOVR} --version OUTPUT_VARIABLE version)
  string(REGEX MATCH "^gcovr ([0-9]+\\.[0-9]+)" version "${version}")
  set(by_version --branches)
  if(CMAKE_MATCH_1 VERSION_GREATER_EQUAL 8.3)
    set(by_version --txt-metric=branch --merge-lines)
  elseif(CMAKE_MATCH_1 VERSION_GREATER_EQUAL 7)
    set(by_version --txt-metric=branch)
  endif()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  add_custom_target(coverage
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${PROJECT_BINARY_DIR} -j ${jobs} --output-on-failure
    COMMAND ${COLLATZ1_GCOVR} ${by_version} ${PROJECT_BINARY_DIR}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} USES_TERMINAL VERBATIM
    COMMENT "Running the whole suite, then judging the coverage of collatz1.cpp (gcovr.cfg)")
  add_dependencies(coverage ${ARGN})
endfunction()

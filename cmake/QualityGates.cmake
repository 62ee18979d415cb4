# SPDX-License-Identifier: MIT
# The gates that the presets turn on, off by default so that a plain build needs none of their
# tools, and the tests that only they turn on.

option(COLLATZ1_SANITIZE "Build every target with AddressSanitizer and UBSan" OFF)
option(COLLATZ1_COVERAGE "Build every target with gcc's coverage counts (target coverage)" OFF)
option(COLLATZ1_MEMCHECK "Run the built program under valgrind memcheck in the tests" OFF)
option(COLLATZ1_STATIC_CHECKS "Check the tree's files (CONTRIBUTING.md's gate lists how)" OFF)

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
  # counts as missed; collatz1.cpp calls only C functions, and is built without exceptions.
  set_source_files_properties(collatz1.cpp PROPERTIES COMPILE_OPTIONS -fno-exceptions)
endif()
if(COLLATZ1_STATIC_CHECKS)
  # clang-tidy (.clang-tidy) beside the compiler, on every C++ file the build compiles.
  collatz1_find_tool(COLLATZ1_CLANG_TIDY clang-tidy clang-tidy)
  if(EXISTS "${COLLATZ1_CLANG_TIDY}")
    set(CMAKE_CXX_CLANG_TIDY ${COLLATZ1_CLANG_TIDY} --quiet)
  endif()
endif()

# The tests of the tree and the built program, and the coverage gate, once every target exists.
function(collatz1_quality_tests)
  if(COLLATZ1_MEMCHECK)
    collatz1_find_tool(COLLATZ1_VALGRIND valgrind valgrind)
    foreach(case report full)
      collatz1_add_test(memcheck.${case} NEEDS COLLATZ1_VALGRIND COMMAND
        ${PROJECT_SOURCE_DIR}/tests/memcheck.sh ${COLLATZ1_VALGRIND} $<TARGET_FILE:collatz1>
        ${case})
      set_tests_properties(memcheck.${case} PROPERTIES TIMEOUT 120)
    endforeach()
  endif()

  # The tree's targets but CTest's dashboards, and the C++ files they compile.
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
    # A C++ file at the top, in tests/ or bench/ that no target compiles, which clang-tidy would
    # miss, stops the configure step.
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h tests/*.cpp tests/*.h bench/*.cpp bench/*.h)
    set(not_compiled ${sources})
    list(FILTER not_compiled INCLUDE REGEX "\\.cpp$")
    list(REMOVE_ITEM not_compiled ${compiled})
    if(not_compiled)
      message(FATAL_ERROR "clang-tidy checks only what this build compiles, and no target "
        "compiles '${not_compiled}' (COLLATZ1_BUILD_BENCHMARKS?)")
    endif()

    collatz1_find_tool(COLLATZ1_CPPCHECK cppcheck cppcheck)
    collatz1_find_tool(COLLATZ1_CLANG_FORMAT clang-format clang-format)
    collatz1_find_tool(COLLATZ1_LICENSECHECK licensecheck licensecheck)
    collatz1_find_tool(COLLATZ1_SHELLCHECK shellcheck shellcheck)
    collatz1_find_tool(COLLATZ1_GIT git git)
    # cppcheck 2.11 and later fail on a long function unless told to follow its every branch;
    # the headers are C++ (--language).
    execute_process(COMMAND ${COLLATZ1_CPPCHECK} --help OUTPUT_VARIABLE help ERROR_QUIET)
    if(help MATCHES "--check-level=")
      set(depth --check-level=exhaustive)
    endif()
    collatz1_add_test(static.cppcheck NEEDS COLLATZ1_CPPCHECK
      COMMAND ${COLLATZ1_CPPCHECK} --enable=warning,style,performance,portability --error-exitcode=1
              ${depth} --library=googletest --library=posix --std=c++17 --quiet
              --language=c++ ${sources})
    collatz1_add_test(static.clang_format NEEDS COLLATZ1_CLANG_FORMAT
      COMMAND ${COLLATZ1_CLANG_FORMAT} --dry-run --Werror ${sources})
    # These two read the tree's files as git lists them.
    collatz1_add_test(static.license NEEDS COLLATZ1_LICENSECHECK COLLATZ1_GIT
      COMMAND ${PROJECT_SOURCE_DIR}/tests/license_test.sh ${COLLATZ1_LICENSECHECK})
    collatz1_add_test(static.shellcheck NEEDS COLLATZ1_SHELLCHECK COLLATZ1_GIT
      COMMAND ${PROJECT_SOURCE_DIR}/tests/shellcheck_test.sh ${COLLATZ1_SHELLCHECK})
    set_tests_properties(static.license static.shellcheck PROPERTIES
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    collatz1_add_test(scripts.work_folder NEEDS COLLATZ1_GIT
      COMMAND ${PROJECT_SOURCE_DIR}/tests/work_folder_test.sh ${PROJECT_SOURCE_DIR})
    add_test(NAME scripts.clean_root
      COMMAND ${PROJECT_SOURCE_DIR}/tests/clean_root_test.sh ${PROJECT_SOURCE_DIR})
  endif()

  if(COLLATZ1_COVERAGE)
    collatz1_coverage_target(${targets})
  endif()
endfunction()

# The coverage gate is a build target, not a test, so that no partial run of the suite is judged:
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
  # gcovr 5 prints the branch table with --branches, 7 and later with --txt-metric=branch; 8.3 and
  # later keep each compiled copy's lines apart (the copy under test's main never runs) unless told.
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

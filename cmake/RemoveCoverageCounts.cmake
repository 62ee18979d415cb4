# SPDX-License-Identifier: MIT
# Removes the coverage counts (.gcda files) under DIRECTORY, so that the next
# run of the tests is the only one that the coverage report counts.
# usage: cmake -DDIRECTORY=<build directory> -P RemoveCoverageCounts.cmake
if(NOT DEFINED DIRECTORY)
  message(FATAL_ERROR "RemoveCoverageCounts.cmake: DIRECTORY is not set")
endif()
file(GLOB_RECURSE counts "${DIRECTORY}/*.gcda")
if(counts)
  file(REMOVE ${counts})
endif()

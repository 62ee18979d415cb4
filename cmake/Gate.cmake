# SPDX-License-Identifier: MIT
# The gate's steps (CONTRIBUTING.md), the gate preset's only tests: ./dev.sh gate runs as many at
# once as the machine's cores hold, longest first, none started after a failure; one that cannot
# run here exits 77, skipped. ./dev.sh gate runs ctest with INT and TERM ignored, since ctest would
# end at once on either and leave its steps running; each step takes them at their default, to
# clean up on them.

enable_testing()

# ctest's slots: the number of tests at once that ./dev.sh gate gives it (CTEST_PARALLEL_LEVEL,
# the cores it may use unless its caller set one), or else the cores this configure may use.
set(collatz1_slots "$ENV{CTEST_PARALLEL_LEVEL}")
if(NOT collatz1_slots MATCHES "^[1-9][0-9]*$")
  execute_process(COMMAND nproc OUTPUT_VARIABLE collatz1_slots OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()

# collatz1_gate_step(NAME SECONDS CORES COMMAND...): SECONDS, about what the step takes in a gate
# on two cores, orders a first run (CTest's own timings order every later one). CORES, the cores
# it keeps busy on average (its CPU seconds over its wall seconds, run alone on 15 cores, rounded),
# is how many of ctest's slots it takes, but never more than half of them: no step runs alone,
# since each leaves cores idle while it links, packs or waits on apt. The package steps and
# reprotest bound their tools themselves, so that a stopped tool still removes its root and
# mounts; the others run builds and the suite, each of whose tests CTest bounds. The TIMEOUT stops
# a step all the same.
function(collatz1_gate_step name seconds cores)
  math(EXPR half "${collatz1_slots} / 2")
  if(cores GREATER half)
    set(cores ${half})
  endif()
  if(cores LESS 1)
    set(cores 1)
  endif()
  add_test(NAME ${name} COMMAND env --default-signal=INT,TERM ${ARGN}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES COST ${seconds} PROCESSORS ${cores}
    SKIP_RETURN_CODE 77 TIMEOUT 10800)
endfunction()

collatz1_gate_step(ci 37 3 ${CMAKE_COMMAND} --workflow --preset ci)
collatz1_gate_step(sanitize 25 3 ${CMAKE_COMMAND} --workflow --preset sanitize)
# The releases the package is built in (CONTRIBUTING.md's release walk lists them too); the
# architectures cross-built with the suite, in this machine's release: i386 (32-bit limbs), arm64.
foreach(release bookworm trixie sid)
  collatz1_gate_step(package.${release} 50 1 tests/deb_test.sh -r ${release})
endforeach()
foreach(arch i386 arm64)
  collatz1_gate_step(cross.${arch} 40 2 tests/deb_test.sh -a ${arch})
endforeach()
collatz1_gate_step(reproducible 6 1 tests/reproducible_test.sh)
collatz1_gate_step(build_twice 26 2 tests/build_twice_test.sh)
# The road a C++ user takes first: no preset, CMake's default generator, plain CTest, a build
# folder outside the tree, gone however the step ends; with clang, which no other step builds with.
collatz1_gate_step(plain_road 4 3 sh -c [[b=$(mktemp -d) && trap 'rm -rf "$b"' EXIT &&
  trap 'exit 130' INT && trap 'exit 143' TERM && CXX=clang++ cmake -S . -B "$b" &&
  cmake --build "$b" -j "$(nproc)" && ctest --test-dir "$b" --output-on-failure -j "$(nproc)"]])

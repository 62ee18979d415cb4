# SPDX-License-Identifier: MIT
# The gate's steps (CONTRIBUTING.md), the gate preset's only tests, run two at once, longest first,
# none started after a failure; one that cannot run here exits 77, skipped. Each takes INT at its
# default, to clean up on it: ./dev.sh gate runs ctest, which would end at once on INT, ignoring it.

enable_testing()

# collatz1_gate_step(NAME SECONDS COMMAND...): SECONDS, about what the step takes, orders a first
# run. A step bounds what it runs itself; the timeout stops what does not end all the same.
function(collatz1_gate_step name seconds)
  add_test(NAME ${name} COMMAND env --default-signal=INT ${ARGN}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES COST ${seconds} SKIP_RETURN_CODE 77 TIMEOUT 10800)
endfunction()

collatz1_gate_step(ci 45 ${CMAKE_COMMAND} --workflow --preset ci)
collatz1_gate_step(sanitize 30 ${CMAKE_COMMAND} --workflow --preset sanitize)
# The releases the package is built in (CONTRIBUTING.md's release walk lists them too); the
# architectures cross-built with the suite, in this machine's release: i386 (32-bit limbs), arm64.
foreach(release bookworm trixie sid)
  collatz1_gate_step(package.${release} 90 tests/deb_test.sh -r ${release})
endforeach()
foreach(arch i386 arm64)
  collatz1_gate_step(cross.${arch} 100 tests/deb_test.sh -a ${arch})
endforeach()
collatz1_gate_step(reproducible 16 tests/reproducible_test.sh)
collatz1_gate_step(build_twice 45 tests/build_twice_test.sh)
# The road a C++ user takes first: no preset, CMake's default generator, plain CTest, a build
# folder outside the tree, gone however the step ends; with clang, which no other step builds with.
collatz1_gate_step(plain_road 12 sh -c [[b=$(mktemp -d) && trap 'rm -rf "$b"' EXIT &&
  trap 'exit 130' INT TERM && CXX=clang++ cmake -S . -B "$b" && cmake --build "$b" -j "$(nproc)" &&
  ctest --test-dir "$b" --output-on-failure -j "$(nproc)"]])

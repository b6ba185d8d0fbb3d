#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer-instrumented test build and runs every test:
# the offscreen ("unit") tests and the tests that need a GL context ("gl"), each GL process under
# its own Xvfb server (tools/xvfb-test.sh), all side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
jobs="$(nproc)"
# Sources compiled in batches, line tables only for the sanitizers' stack traces, and every test
# executable run as a few gtest shards rather than one process per test case (a sanitizer
# process takes about a second to start and to check for leaks).
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DNYRO_SANITIZE=ON -DNYRO_TESTS=ON \
    -DNYRO_UNITY=ON -DNYRO_TEST_SHARDS=40 -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build-test -j"$jobs"
cd build-test
ctest --output-on-failure -j"$jobs" --timeout 900

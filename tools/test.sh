#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer-instrumented test build and runs every test:
# the offscreen ("unit") tests, then the tests that need a GL context ("gl") under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DNYRO_SANITIZE=ON -DNYRO_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
cd build-test
QT_QPA_PLATFORM=offscreen ctest -L unit --output-on-failure -j"$jobs" --timeout 900
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L gl --output-on-failure --timeout 900

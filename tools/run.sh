#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the bundled sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNYRO_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
# The build generates the sample lap-joint project into examples/lapjoint.
if [ $# -eq 0 ]; then set -- examples/lapjoint/lapjoint.nyr; fi
# Idle OpenMP threads wait passively unless the user chose otherwise (the program does the same
# itself when started directly).
export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
exec ./build/nyro_simulator "$@"

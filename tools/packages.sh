#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake qtbase5-dev qtscript5-dev libqt5opengl5-dev libqcustomplot-dev \
    libgl-dev libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth \
    fonts-liberation libopenblas-openmp-dev libopenblas-dev mold >/dev/null

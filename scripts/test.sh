#!/usr/bin/env bash
# Builds kytext and runs every test. Extra arguments go to CMake's configure
# step; KYTEXT_BUILD_DIR names the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${KYTEXT_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DKYTEXT_WERROR=ON "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Builds the library and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${KYTEXT_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DKYTEXT_WERROR=ON
cmake --build "$build" --target transcode
"$build/examples/transcode"

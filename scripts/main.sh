#!/usr/bin/env bash
# Builds the library and runs the main job: the extension loaded into the
# sqlite3 shell on an in-memory database, running examples/demo.sql.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${KYTEXT_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DKYTEXT_WERROR=ON
cmake --build "$build" --target kysqlite3
sqlite3 :memory: -cmd ".load $build/libkysqlite3" < examples/demo.sql

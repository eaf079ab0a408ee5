#!/usr/bin/env bash
# The main job: builds the library (quietly: the build's output goes to a
# log, shown only when it fails) and shows stock SQLite and kytext side by
# side on the same rows, in one sqlite3 shell: examples/demo.sql computes
# every "stock" column before `.load libkysqlite3` and every "kytext"
# column after it, on the same connection; scripts/table.py draws the
# results so that their columns line up on a terminal. It builds in
# build-main/ (or KYTEXT_BUILD_DIR), apart from the README's build/, so
# that its warnings-as-errors stay out of the user's own configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${KYTEXT_BUILD_DIR:-build-main}"
mkdir -p "$build"
log="$build/main-build.log"
echo "building libkysqlite3 in $build/ (log: $log)"
if ! { cmake -S . -B "$build" -G Ninja -DKYTEXT_WERROR=ON && cmake --build "$build" --target kysqlite3; } >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "the build failed; the whole log is in $log"
  exit 1
fi
echo "sqlite3 $(sqlite3 --version | cut -d ' ' -f 1), one connection on an in-memory database:"
echo "  the stock columns come before  .load libkysqlite3  (examples/demo.sql), the kytext columns after"
echo
libdir=$(cd "$build" && pwd)
out=$(LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" sqlite3 -tabs -header <examples/demo.sql 2>&1) || {
  echo "$out"
  echo "the demo failed"
  exit 1
}
python3 scripts/table.py <<<"$out"

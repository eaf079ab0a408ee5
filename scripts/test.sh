#!/usr/bin/env bash
# Builds kytext and runs every test. Extra arguments go to CMake's configure
# step; KYTEXT_BUILD_DIR names the build directory (default: build-test, a
# folder of its own, so that the warnings-as-errors it configures never
# reach the README's own build/).
# Tests that need data kept outside the repository (../shared beside the
# checkout) report SKIPPED with the reason when it is absent, except in CI
# (CI=true), where the data must be there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${KYTEXT_BUILD_DIR:-build-test}"
cmake -S . -B "$build" -G Ninja -DKYTEXT_WERROR=ON "$@"
cmake --build "$build"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# Why each skipped test was skipped: the message after GoogleTest's
# "Skipped" line, or a script's "SKIPPED: " line.
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /: Skipped$/ { getline reason; print "SKIPPED " name ": " reason }
     /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "SKIPPED " name ": " $0 }' \
  "$build/Testing/Temporary/LastTest.log"
exit $status

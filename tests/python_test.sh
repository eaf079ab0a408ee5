#!/usr/bin/env bash
# The extension loaded by Python's standard sqlite3 module. A python3 built
# without extension loading is passed over; with none that has it, the test
# is skipped (77), except in CI, where Debian's python3 must do it.
set -uo pipefail
library=$1 script=$2
candidates=(/usr/bin/python3 /usr/local/bin/python3 $(type -ap python3 2>/dev/null))
for py in "${candidates[@]}"; do
  [ -x "$py" ] || continue
  if "$py" -c 'import sqlite3; sqlite3.connect(":memory:").enable_load_extension(True)' 2>/dev/null; then
    exec "$py" "$script" "$library"
  fi
done
if [ "${CI:-}" = true ]; then
  echo "FAIL: no python3 here whose sqlite3 module can load extensions (Debian's python3 can)"
  exit 1
fi
echo "SKIPPED: no python3 here whose sqlite3 module can load extensions (Debian's python3 can)"
exit 77

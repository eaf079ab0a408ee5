#!/usr/bin/env bash
# Runs the table generator into the build tree and compares its output byte
# for byte with the committed tables. Exits 77 (skipped) without the data,
# except in CI, where the data must be there.
set -euo pipefail
generator=$1 data=$2 committed=$3 out=$4
if [ ! -f "$data/UnicodeData.txt" ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: no Unicode data files in $data: CI needs ../shared/unicode beside the checkout"
    exit 1
  fi
  echo "SKIPPED: no Unicode data files in $data (bash scripts/fetch-unicode.sh DIR, then -DKYTEXT_UNICODE_DATA=DIR)"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
"$generator" --data "$data" --out "$out"
status=0
for f in "$committed"/*.cpp "$committed"/*.hpp; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$out/$name"; then
    echo "differs from a fresh generation: $name"
    status=1
  fi
done
for f in "$out"/*.cpp "$out"/*.hpp; do
  [ -f "$committed/$(basename "$f")" ] || { echo "generated but not committed: $(basename "$f")"; status=1; }
done
exit $status

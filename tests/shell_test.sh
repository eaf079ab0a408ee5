#!/usr/bin/env bash
# The extension loaded by the sqlite3 shell, and by the demo script.
set -euo pipefail
library=$1 demo=$2
out=$(sqlite3 :memory: -cmd ".load ${library%.so}" "SELECT upper('straße') || '|' || ('ß' LIKE 'SS') || '|' || ('a' < 'B' COLLATE VE1200_NOCASE);")
[ "$out" = "STRASSE|1|1" ] || { echo "unexpected: $out"; exit 1; }
out=$(sqlite3 :memory: -cmd ".load $library sqlite3_kytext_init" "SELECT unaccent('Łódź');")
[ "$out" = "Lodz" ] || { echo "unexpected: $out"; exit 1; }
out=$(sqlite3 :memory: -cmd ".load ${library%.so}" < "$demo")
grep -q "Creme Brulee, Lodz" <<<"$out" || { echo "the demo did not run: $out"; exit 1; }
echo ok

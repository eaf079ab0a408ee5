#!/usr/bin/env bash
# The extension loaded by the sqlite3 shell: by path, by path with the
# second entry point named, and by name from the loader's path as the demo
# does; the demo's side-by-side results, and its tables drawn in line.
set -euo pipefail
library=$1 demo=$2 table=$3
out=$(sqlite3 :memory: -cmd ".load ${library%.so}" "SELECT upper('straße') || '|' || ('ß' LIKE 'SS') || '|' || ('a' < 'B' COLLATE VE1200_NOCASE);")
[ "$out" = "STRASSE|1|1" ] || { echo "unexpected: $out"; exit 1; }
out=$(sqlite3 :memory: -cmd ".load $library sqlite3_kytext_init" "SELECT unaccent('Łódź');")
[ "$out" = "Lodz" ] || { echo "unexpected: $out"; exit 1; }

# The demo, as scripts/main.sh runs it.
out=$(LD_LIBRARY_PATH="$(dirname "$library")" sqlite3 -tabs -header <"$demo" 2>&1) || { echo "the demo failed: $out"; exit 1; }
tab=$'\t'
expect_row() {  # the fields of a row the demo must print
  local row
  row=$(IFS="$tab"; echo "$*")
  grep -qxF -- "$row" <<<"$out" || { echo "the demo did not print the row: $row"; echo "$out"; exit 1; }
}
expect_row de Straße STRAßE STRASSE straße straße
expect_row tr İstanbul İSTANBUL İSTANBUL İstanbul $'i\u0307stanbul'
expect_row ko 서울 서울 서울 서울 서울
expect_row pl Łódź Lodz
expect_row Straße STRASSE 0 1 "ß folds to ss"
expect_row Łódź Lodz 0 0 "LIKE keeps accents: unaccent(x) LIKE 'lodz'"
expect_row 2 Istanbul Äpfel
expect_row "name TEXT UNIQUE COLLATE NOCASE" "stored, stored" "Straße, STRASSE"
expect_row "name TEXT UNIQUE COLLATE VE1200_NOCASE" "stored, refused: duplicate" "Straße"

# Drawn, every line of a table is as wide on a terminal as its top border.
drawn=$(python3 "$table" <<<"$out")
check=$(cat <<'PY'
import importlib.util, sys
found = importlib.util.spec_from_file_location("table", sys.argv[1])
table = importlib.util.module_from_spec(found); found.loader.exec_module(table)
tables = 0
for line in sys.stdin.read().split("\n"):
    if line.startswith("┌"):
        size, tables = table.width(line), tables + 1
    elif line[:1] in ("│", "├", "└") and table.width(line) != size:
        sys.exit(f"out of line ({table.width(line)} columns, not {size}): {line}")
if tables != 5:
    sys.exit(f"{tables} tables drawn, not 5")
PY
)
python3 -c "$check" "$table" <<<"$drawn" || { echo "$drawn"; exit 1; }
echo ok

#!/usr/bin/env bash
# The README's install into /usr/local, line by line: cmake --install, then
# ldconfig, after which a program built with pkg-config starts without any
# library path, and the sqlite3 shell loads the extension by name (the
# demo runs). Removes what it installed again. Needs root; CI runs it.
#   bash tests/system_install_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-system-install}")
if ls /usr/local/lib/libkysqlite3.* >/dev/null 2>&1 || dpkg-query -W -f='${Status}' libkysqlite3-0 2>/dev/null | grep -q "install ok installed"; then
  echo "kytext is installed already (/usr/local/lib or the libkysqlite3-0 package): remove it first"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
cd "$source"
cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYTEXT_TESTS=OFF >/dev/null
cmake --build "$work/build" >/dev/null
# The directories the install creates, to be removed again.
created=()
for d in /usr/local/lib/pkgconfig /usr/local/lib/cmake /usr/local/lib/cmake/kytext; do
  [ -d "$d" ] || created=("$d" "${created[@]}")
done
cmake --install "$work/build" --prefix /usr/local >/dev/null
uninstall() {
  xargs rm -f <"$work/build/install_manifest.txt"
  [ ${#created[@]} -eq 0 ] || rmdir "${created[@]}"
  ldconfig
}
trap uninstall EXIT
ldconfig

cc tests/consumer/consumer.c $(pkg-config --cflags --libs kytext) -o "$work/app"
out=$("$work/app")
[ "$out" = "7 0" ] || { echo "the pkg-config program printed: $out"; exit 1; }
out=$(sqlite3 :memory: -cmd ".load libkysqlite3" "SELECT upper('straße');")
[ "$out" = STRASSE ] || { echo "the sqlite3 shell printed: $out"; exit 1; }
sqlite3 <examples/demo.sql >"$work/demo.out"
grep -q "STRASSE" "$work/demo.out" || { echo "the demo did not run:"; cat "$work/demo.out"; exit 1; }
echo "ok: /usr/local: pkg-config program runs after ldconfig, .load libkysqlite3, the demo"

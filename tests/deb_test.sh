#!/usr/bin/env bash
# The Debian package as a user installs it: built with cpack -G DEB from a
# build that needs neither GoogleTest nor the SQLite library, installed with
# dpkg -i; then a program built against it with pkg-config and with
# find_package, and the extension loaded by the sqlite3 shell from where the
# package put it. Removes the package again. Needs root; CI runs it.
#   bash tests/deb_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-deb-test}")
if dpkg-query -W -f='${Status}' kytext 2>/dev/null | grep -q "install ok installed"; then
  echo "the package kytext is installed already: remove it first (dpkg -r kytext)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
cd "$source"

# The README's commands, with the two packages the build must not need
# declared absent.
log=$work/build.log
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "failed: $*"; exit 1; }; }
quiet cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKYTEXT_TESTS=OFF \
  --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON
quiet cmake --build "$work/build"
(cd "$work/build" && quiet cpack -G DEB)
deb=$(ls "$work"/build/kytext_*.deb)
quiet dpkg -i "$deb"
trap 'dpkg --purge kytext >/dev/null' EXIT
for f in include/kytext.h lib/*/libkysqlite3.so lib/*/pkgconfig/kytext.pc lib/*/cmake/kytext/kytextConfig.cmake; do
  ls /usr/$f >/dev/null 2>&1 || { echo "the package installed no /usr/$f"; exit 1; }
done

cc tests/consumer/consumer.c $(pkg-config --cflags --libs kytext) -o "$work/consumer_pc"
out=$("$work/consumer_pc")
[ "$out" = "7 0" ] || { echo "pkg-config consumer printed: $out"; exit 1; }
cmake -S tests/consumer -B "$work/consumer" -G Ninja >/dev/null
cmake --build "$work/consumer" >/dev/null
out=$("$work/consumer/consumer")
[ "$out" = "7 0" ] || { echo "find_package consumer printed: $out"; exit 1; }

# By name alone: the package's ldconfig trigger put the library in the cache.
out=$(sqlite3 :memory: -cmd ".load libkysqlite3" "SELECT upper('straße') || '|' || unaccent('Łódź');")
[ "$out" = "STRASSE|Lodz" ] || { echo "the sqlite3 shell printed: $out"; exit 1; }
echo "ok: $(basename "$deb") installed: pkg-config and find_package consumers, .load libkysqlite3"

#!/usr/bin/env bash
# The Debian packages as a user builds and installs them (the README's
# commands): the checkout's files copied into WORK_DIR, dpkg-buildpackage
# there (debian/), lintian over the result (no errors), then dpkg -i of the
# three packages and:
#  - each carries the copyright file in Debian's machine-readable format,
#    with the MIT and Unicode-3.0 licences;
#  - libkysqlite3-0 holds the library alone, its shlibs ask for ">=";
#  - programs build against libkysqlite3-dev with pkg-config (whose paths are
#    literal) and with find_package;
#  - a package built against libkysqlite3-dev with dh (tests/deb_consumer)
#    gets "Depends: libkysqlite3-0 (>= VERSION)";
#  - the sqlite3 shell loads the extension as ".load kytext".
# Removes the packages again. Needs root; CI runs it.
#   bash tests/deb_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-deb-test}")
packages=(libkysqlite3-0 libkysqlite3-dev libsqlite3-mod-kytext)
for p in "${packages[@]}" kytext-consumer kytext; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "the package $p is installed already: remove it first (dpkg --purge $p)"
    exit 1
  fi
done
missing=()
for p in debhelper lintian dpkg-dev fakeroot pkgconf; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || bash "$source/scripts/deps.sh" "${missing[@]}"
rm -rf "$work"
mkdir -p "$work/kytext"
cd "$source"
log=$work/build.log
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "failed: $*"; exit 1; }; }
fail() { echo "$*"; exit 1; }

# The files git knows (committed or not), as in a clone.
git ls-files -co --exclude-standard | while read -r f; do [ -e "$f" ] && echo "$f"; done |
  tar -c -T - | tar -x -C "$work/kytext"
(cd "$work/kytext" && quiet dpkg-buildpackage -us -uc -b)
version=$(cd "$work/kytext" && dpkg-parsechangelog -S Version)
debs=()
for p in "${packages[@]}"; do
  debs+=("$(ls "$work/${p}_${version}"_*.deb)")
done
echo "built: $(cd "$work" && ls ./*.deb | tr '\n' ' ')"

# lintian: no errors; the warnings are printed (and listed in the README).
lintian --pedantic --fail-on error "$work"/kytext_"$version"_*.changes >"$work/lintian.out" 2>&1 ||
  { cat "$work/lintian.out"; fail "lintian reported errors"; }
echo "lintian: $(grep -c '^E:' "$work/lintian.out") errors, $(grep -c '^W:' "$work/lintian.out") warnings"
grep -E '^[EW]:' "$work/lintian.out" || true

for deb in "${debs[@]}"; do
  p=$(dpkg-deb -f "$deb" Package)
  copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$p/copyright")
  for want in "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "License: MIT" "License: Unicode-3.0"; do
    grep -qxF "$want" <<<"$copyright" || fail "$p: its copyright file lacks the line '$want'"
  done
done
shlibs=$(dpkg-deb --ctrl-tarfile "${debs[0]}" | tar -xO ./shlibs)
[[ "$shlibs" =~ ^libkysqlite3\ 0\ libkysqlite3-0\ \(\>=\ [0-9.]+\)$ ]] || fail "the shlibs file says: $shlibs"
if dpkg-deb -c "${debs[0]}" | grep -E '\.h$|\.pc$|\.cmake$|libkysqlite3\.so$'; then
  fail "libkysqlite3-0 holds development files"
fi

quiet dpkg -i "${debs[@]}"
trap 'dpkg --purge kytext-consumer "${packages[@]}" >/dev/null 2>&1 || true' EXIT

[ "$(pkg-config --variable=includedir kytext)" = /usr/include ] ||
  fail "the .pc's includedir: $(pkg-config --variable=includedir kytext)"
[ "$(pkg-config --variable=libdir kytext)" = "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" ] ||
  fail "the .pc's libdir: $(pkg-config --variable=libdir kytext)"
cc tests/consumer/consumer.c $(pkg-config --cflags --libs kytext) -o "$work/consumer_pc"
out=$("$work/consumer_pc")
[ "$out" = "7 0" ] || fail "pkg-config consumer printed: $out"
quiet cmake -S tests/consumer -B "$work/consumer" -G Ninja
quiet cmake --build "$work/consumer"
out=$("$work/consumer/consumer")
[ "$out" = "7 0" ] || fail "find_package consumer printed: $out"

# A package of a program built against libkysqlite3-dev: its dependency on
# the library comes from the shlibs file through dpkg-shlibdeps.
cp -r tests/deb_consumer "$work/kytext-consumer"
cp tests/consumer/consumer.c "$work/kytext-consumer/"
(cd "$work/kytext-consumer" && quiet dpkg-buildpackage -us -uc -b)
depends=$(dpkg-deb -f "$work"/kytext-consumer_*.deb Depends)
newest=$(sed -n 's/^newest_symbol_version = //p' debian/rules)
grep -qF "libkysqlite3-0 (>= $newest)" <<<"$depends" ||
  fail "the consumer package depends on: $depends (expected libkysqlite3-0 (>= $newest))"
quiet dpkg -i "$work"/kytext-consumer_*.deb
[ "$(kytext-consumer)" = "7 0" ] || fail "the consumer package's program printed: $(kytext-consumer)"

# By name alone, as the sqlite3 shell derives file and entry point from it.
out=$(sqlite3 :memory: -cmd ".load kytext" "SELECT upper('straße') || '|' || unaccent('Łódź');")
[ "$out" = "STRASSE|Lodz" ] || fail "the sqlite3 shell printed: $out"
echo "ok: ${packages[*]} $version installed; lintian without errors; pkg-config and find_package consumers;"
echo "    a consumer package depends on: $depends; .load kytext"

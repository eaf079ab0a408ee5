#!/usr/bin/env bash
# Installs into a temporary prefix and builds a consumer against it, once
# with pkg-config (and the rpath the README gives for prefixes outside the
# loader's path) and once with find_package, and runs both.
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(ls -d "$work"/prefix/lib*)
[ -e "$libdir/libkysqlite3.so" ] || { echo "no libkysqlite3.so for SQLite's .load"; exit 1; }
soname=$(readelf -d "$libdir/libkysqlite3.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ -e "$libdir/$soname" ] || { echo "no file for the soname $soname"; exit 1; }

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc "$source/tests/consumer/consumer.c" $(pkg-config --cflags --libs kytext) \
  -Wl,-rpath,"$(pkg-config --variable=libdir kytext)" -o "$work/consumer_pc"
out=$("$work/consumer_pc")
[ "$out" = "7 0" ] || { echo "pkg-config consumer printed: $out"; exit 1; }

cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
out=$("$work/consumer/consumer")   # found through the build's RPATH
[ "$out" = "7 0" ] || { echo "find_package consumer printed: $out"; exit 1; }
echo "ok: soname $soname, pkg-config and find_package consumers"

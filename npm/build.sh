#!/usr/bin/env bash
# Fills the npm package's folder: the library for each machine named
# (default: x86_64 and aarch64; a machine other than this one's is
# cross-compiled with Debian's g++-MACHINE-linux-gnu, through the toolchain
# file in cmake/toolchains/ where there is one) in lib/linux-ARCH/, and the
# licence files. Refuses a package.json whose version is not the header's.
# Then `npm pack npm/` makes the package.
#   bash npm/build.sh [x86_64|aarch64 ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
machines=("$@")
[ ${#machines[@]} -gt 0 ] || machines=(x86_64 aarch64)
version=$(sed -n 's/^#define KYTEXT_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' "$root/include/kytext.h" | paste -sd.)
package_version=$(node -p "require('$here/package.json').version")
[ "$package_version" = "$version" ] ||
  { echo "npm/package.json says $package_version, include/kytext.h $version: make them agree"; exit 1; }

rm -rf "$here/lib"
for machine in "${machines[@]}"; do
  case $machine in
    x86_64) arch=x64 ;;
    aarch64) arch=arm64 ;;
    *) echo "no npm architecture for $machine"; exit 2 ;;
  esac
  args=()
  if [ "$machine" != "$(uname -m)" ]; then
    toolchain=$root/cmake/toolchains/$machine-linux-gnu.cmake
    if [ -f "$toolchain" ]; then
      args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    else
      args=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$machine"
        -DCMAKE_C_COMPILER="$machine-linux-gnu-gcc" -DCMAKE_CXX_COMPILER="$machine-linux-gnu-g++")
    fi
  fi
  build=$root/build-npm-$machine
  mkdir -p "$build"
  log=$build/npm-build.log
  { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYTEXT_TESTS=OFF -DKYTEXT_FUZZ=OFF "${args[@]}" &&
    cmake --build "$build" --target kysqlite3; } >"$log" 2>&1 || { tail -n 60 "$log"; echo "the $machine build failed"; exit 1; }
  mkdir -p "$here/lib/linux-$arch"
  cp "$(realpath "$build/libkysqlite3.so")" "$here/lib/linux-$arch/libkysqlite3.so"
  echo "lib/linux-$arch/libkysqlite3.so: $(file -b "$here/lib/linux-$arch/libkysqlite3.so" | cut -d, -f1-2)"
done
rm -rf "$here/LICENSES"
cp "$root/LICENSE" "$root/NOTICE" "$here/"
cp -r "$root/LICENSES" "$here/"

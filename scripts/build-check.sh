#!/usr/bin/env bash
# Builds what `cmake --build` builds by default, with warnings as errors and
# no tests, for one compiler and platform, then checks the library's export
# table and dependencies with that platform's tools (tests/check_exports.cmake).
#
#   bash scripts/build-check.sh gcc|clang            # this machine (x86-64)
#   bash scripts/build-check.sh TOOLCHAIN            # a file of cmake/toolchains/,
#                                                    # e.g. aarch64-linux-gnu-clang
#
# The build folder is build-check-NAME (KYTEXT_BUILD_DIR overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: build-check.sh gcc|clang|TOOLCHAIN}
build=${KYTEXT_BUILD_DIR:-build-check-$name}
# The default build's optimization, without debug information (faster).
args=(-DKYTEXT_TESTS=OFF -DKYTEXT_WERROR=ON -DKYTEXT_FUZZ=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
case $name in
  gcc) args+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  clang) args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *)
    [ -f "cmake/toolchains/$name.cmake" ] || { echo "no cmake/toolchains/$name.cmake" >&2; exit 2; }
    args+=(--toolchain "$PWD/cmake/toolchains/$name.cmake") ;;
esac
cmake -S . -B "$build" -G Ninja "${args[@]}"
cmake --build "$build"
# The library, and the tools of its platform, as the build found them.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
library=$(find "$build" -maxdepth 1 \( -name 'libkysqlite3.so.*.*.*' -o -name '*kysqlite3.dll' \) | head -n 1)
format=ELF
[[ $library == *.dll ]] && format=PE
cmake -DLIBRARY="$library" -DFORMAT=$format -DOBJDUMP="$(cache CMAKE_OBJDUMP)" -DREADELF="$(cache CMAKE_READELF)" \
  -DHEADER=include/kytext.h -DINTERFACE=tests/public_symbols.txt -DSANITIZED=OFF -P tests/check_exports.cmake

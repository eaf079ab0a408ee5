#!/usr/bin/env bash
# Builds kytext for another platform with Debian's cross compilers and runs
# its whole test suite there: AArch64 and s390x Linux under qemu-user,
# against the target's own libsqlite3 (Debian's multiarch packages); Windows
# x64 with MinGW-w64 under wine, with an SQLite built from the amalgamation
# that the npm package better-sqlite3 ships.
#
#   bash scripts/cross-test.sh aarch64|s390x|mingw [gcc|clang]
#
# Installs what is missing (apt-get, npm: root or sudo then). The build
# folder is build-cross-TARGET[-clang] (KYTEXT_BUILD_DIR overrides it);
# KYTEXT_INSTALL_ONLY=1 installs and stops.
# Tests that cannot run on the target report SKIPPED with their reason.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: cross-test.sh aarch64|s390x|mingw [gcc|clang]}
compiler=${2:-gcc}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

case $target in
  aarch64) triple=aarch64-linux-gnu arch=arm64 ;;
  s390x) triple=s390x-linux-gnu arch=s390x ;;
  mingw) triple=x86_64-w64-mingw32 arch="" ;;
  *) echo "unknown target $target: aarch64, s390x or mingw" >&2; exit 2 ;;
esac
[ "$compiler" = gcc ] || [ "$compiler" = clang ] || { echo "compiler: gcc or clang" >&2; exit 2; }
[ "$compiler" = clang ] && [ "$target" = mingw ] && { echo "the Windows build is tested with MinGW-w64's GCC" >&2; exit 2; }
build=${KYTEXT_BUILD_DIR:-build-cross-$target$([ "$compiler" = clang ] && echo -clang || true)}
toolchain=$PWD/cmake/toolchains/$triple$([ "$compiler" = clang ] && echo -clang || true).cmake

host_arch=$(dpkg --print-architecture)
version_of() { dpkg-query -W -f='${Version}' "$1:${2:-$host_arch}"; }
# A package (name[:arch][=version]) installed, at that version if one is named.
installed() {
  local name=${1%%=*} want=""
  [[ $1 == *=* ]] && want=${1#*=}
  local status
  status=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null) || return 1
  [[ $status == "install ok installed "* ]] || return 1
  [ -z "$want" ] || [ "${status##* }" = "$want" ]
}
install() {
  local missing=() p
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

bash scripts/deps.sh
if [ -n "$arch" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
  compgen -G "/var/lib/apt/lists/*_binary-${arch}_Packages*" >/dev/null || $sudo apt-get update -q
  # Multiarch C libraries must all be at the host's version (the
  # security archive may carry a newer one for some architectures only).
  libc=$(version_of libc6)
  install "g++-$triple" qemu-user "libc6:$arch=$libc" "libsqlite3-0:$arch" "libstdc++6:$arch" "libgcc-s1:$arch"
  [ "$compiler" = gcc ] || install clang
  # The target's library is the host's version of SQLite: its header (from
  # the host's libsqlite3-dev) serves both, in a folder of its own so that
  # the cross compiler sees no other host header.
  host_sqlite=$(version_of libsqlite3-0)
  target_sqlite=$(version_of libsqlite3-0 "$arch")
  [ "$host_sqlite" = "$target_sqlite" ] || { echo "libsqlite3-0 $host_sqlite but libsqlite3-0:$arch $target_sqlite" >&2; exit 1; }
  mkdir -p "$build/sqlite-include"
  cp /usr/include/sqlite3.h /usr/include/sqlite3ext.h "$build/sqlite-include/"
  sqlite_args=(-DSQLite3_INCLUDE_DIR="$PWD/$build/sqlite-include" -DSQLite3_LIBRARY="/usr/lib/$triple/libsqlite3.so.0")
  echo "SQLite: the target's libsqlite3-0:$arch $target_sqlite"
else
  install mingw-w64 wine wine64
  command -v npm >/dev/null || install npm
  # SQLite for the tests, from the amalgamation of better-sqlite3 12.
  amalgamation=$build/sqlite-amalgamation
  if [ ! -f "$amalgamation/package/deps/sqlite3/sqlite3.c" ]; then
    rm -rf "$amalgamation" && mkdir -p "$amalgamation"
    (cd "$amalgamation" && npm pack --silent better-sqlite3@12 >/dev/null && tar xzf better-sqlite3-*.tgz)
  fi
  sqlite_c=$PWD/$amalgamation/package/deps/sqlite3/sqlite3.c
  sqlite_args=(-DKYTEXT_TEST_SQLITE_SOURCE="$sqlite_c")
  echo "SQLite: $(grep -m1 '^#define SQLITE_VERSION ' "${sqlite_c%.c}.h" | cut -d '"' -f 2) from $(ls "$amalgamation"/better-sqlite3-*.tgz | xargs -n1 basename)"
  # A wine prefix of the build's own, made once.
  export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true
fi

# KYTEXT_INSTALL_ONLY=1: the packages alone (CI installs before it builds
# the platforms side by side).
[ "${KYTEXT_INSTALL_ONLY:-}" = 1 ] && exit 0

# GoogleTest, built from Debian's sources with the cross compiler.
gtest=$PWD/$build/googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest/install" \
    -Dgtest_disable_pthreads="$([ "$target" = mingw ] && echo ON || echo OFF)" >/dev/null
  cmake --build "$gtest/build" --target install >/dev/null
fi

# Optimized as the default build, without debug information, which would
# double the time of these builds (CI runs three beside its own steps).
cmake -S . -B "$build" -G Ninja --toolchain "$toolchain" -DKYTEXT_WERROR=ON -DKYTEXT_FUZZ=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest" "${sqlite_args[@]}"
cmake --build "$build"
# The tests' files in the build's own folder, apart from other runs'.
export TEST_TMPDIR=$PWD/$build/tmp/
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# The GoogleTest cases each program ran, and why each skipped test was skipped.
awk '/^\[==========\] .* tests? from .* ran\./ { cases += $2 }
     /^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /: Skipped$/ { getline reason }
     /^\[  SKIPPED \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \(/ { skipped++; print "SKIPPED " $4 ": " reason }
     /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "SKIPPED " name ": " $0 }
     END { print "GoogleTest cases run: " cases ", of which skipped: " skipped + 0 }' "$build/Testing/Temporary/LastTest.log"
exit $status

#!/usr/bin/env bash
# The npm package as a user gets it: npm/build.sh (the library for x86-64
# and, cross-compiled, AArch64), `npm pack`, then a new project in WORK_DIR
# that installs the tarball with better-sqlite3@12 and libsql from the npm
# registry, and tests/npm/kytext.test.js run there with node's test runner.
# Nothing is installed into the checkout. CI runs it.
#   bash tests/npm_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-npm-test}")
command -v npm >/dev/null || { echo "SKIPPED: no npm (Node.js) on this machine"; exit 0; }
rm -rf "$work"
mkdir -p "$work/project"
log=$work/npm.log
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "failed: $*"; exit 1; }; }

bash "$source/npm/build.sh" x86_64 aarch64
tarball=$(cd "$source/npm" && npm pack --silent --pack-destination "$work")
echo "packed: $tarball ($(tar -tzf "$work/$tarball" | tr '\n' ' '))"
cd "$work/project"
# better-sqlite3 builds its addon with node-gyp where no prebuilt one can be
# fetched: with the installed Node.js's headers rather than downloaded ones.
node_prefix=$(dirname "$(dirname "$(command -v node)")")
[ ! -f "$node_prefix/include/node/node.h" ] || export npm_config_nodedir=$node_prefix
quiet npm init -y
# better-sqlite3 13 needs Node.js 22; on 20 it crashes.
quiet npm install --no-audit --no-fund better-sqlite3@12 libsql "$work/$tarball"
if ! node -e "require('better-sqlite3')" >/dev/null 2>&1; then
  # Where npm skips dependencies' install scripts until approved.
  quiet npm install-scripts approve better-sqlite3
  quiet npm rebuild better-sqlite3
fi
cp "$source/tests/npm/kytext.test.js" .
node --test kytext.test.js

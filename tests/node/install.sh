#!/usr/bin/env bash
# Installs the npm packages of the Node.js host tests into DIR/node_modules
# (a folder of the build tree; nothing of it is committed): libSQL's
# "libsql" and better-sqlite3, which builds its addon with node-gyp where
# no prebuilt one can be fetched.
set -euo pipefail
dir=${1:?usage: install.sh DIR}
mkdir -p "$dir"
# node-gyp takes Node's headers from the installed Node.js instead of
# downloading them.
node_prefix=$(dirname "$(dirname "$(command -v node)")")
if [ -f "$node_prefix/include/node/node.h" ]; then
  export npm_config_nodedir=$node_prefix
fi
export JOBS=max
npm install --prefix "$dir" --no-audit --no-fund --no-save libsql better-sqlite3@12

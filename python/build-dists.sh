#!/usr/bin/env bash
# The Python package's distributions: the sdist, then a wheel for each
# machine named (default: this one's), each built from the sdist alone, so
# that the sdist is shown to build. A machine other than this one's is
# cross-compiled with Debian's g++-MACHINE-linux-gnu (through the toolchain
# file in cmake/toolchains/ where there is one). Uses Debian's python3 with
# its setuptools and wheel (python3-venv, python3-setuptools, python3-wheel).
#   bash python/build-dists.sh OUT_DIR [x86_64|aarch64 ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:?usage: $0 OUT_DIR [MACHINE...]}")
shift
machines=("$@")
[ ${#machines[@]} -gt 0 ] || machines=("$(uname -m)")
python=/usr/bin/python3
mkdir -p "$out"
rm -rf "$out"/kytext-*.tar.gz "$out"/kytext-*.whl "$out/.venv"
"$python" -m venv --system-site-packages "$out/.venv"

# setup.py sdist runs in a copy of python/, so that the checkout's python/
# is left without build/ and egg-info folders.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here" "$work/python"
ln -s "$(dirname "$here")"/* "$work/" 2>/dev/null || true
(cd "$work/python" && "$out/.venv/bin/python" setup.py -q sdist -d "$out" >"$work/sdist.log" 2>&1) ||
  { cat "$work/sdist.log"; exit 1; }
sdist=$(ls "$out"/kytext-*.tar.gz)
echo "sdist: $(basename "$sdist")"

for machine in "${machines[@]}"; do
  args=""
  if [ "$machine" != "$(uname -m)" ]; then
    toolchain=$(dirname "$here")/cmake/toolchains/$machine-linux-gnu.cmake
    if [ -f "$toolchain" ]; then
      args="-DCMAKE_TOOLCHAIN_FILE=$toolchain"
    else
      args="-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=$machine"
      args+=" -DCMAKE_C_COMPILER=$machine-linux-gnu-gcc -DCMAKE_CXX_COMPILER=$machine-linux-gnu-g++"
    fi
  fi
  KYTEXT_CMAKE_ARGS="$args" "$out/.venv/bin/pip" wheel --no-build-isolation --no-deps --no-index -w "$out" "$sdist" \
    >"$work/wheel-$machine.log" 2>&1 || { tail -n 60 "$work/wheel-$machine.log"; exit 1; }
  echo "wheel: $(cd "$out" && ls kytext-*"_$machine.whl")"
done

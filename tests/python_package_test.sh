#!/usr/bin/env bash
# The Python package as a user installs it: Debian's python3, a virtual
# environment that sees the system's setuptools and wheel, then
# `pip install --no-build-isolation ./python` (which builds the library with
# CMake), and python/tests run against the installed package with the
# standard sqlite3 module, and the README's Python example. CI runs it.
#   bash tests/python_package_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-python-test}")
python=/usr/bin/python3
missing=()
"$python" -c 'import ensurepip' 2>/dev/null || missing+=(python3-venv)
"$python" -c 'import setuptools, wheel' 2>/dev/null || missing+=(python3-setuptools python3-wheel)
[ ${#missing[@]} -eq 0 ] || bash "$source/scripts/deps.sh" "${missing[@]}"
rm -rf "$work" "$source/python/build" "$source/python/kytext.egg-info"
mkdir -p "$work"
log=$work/install.log
cd "$source"
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "failed: $*"; exit 1; }; }
quiet "$python" -m venv --system-site-packages "$work/venv"
quiet "$work/venv/bin/pip" install --no-build-isolation ./python
# Away from the source tree, so that the installed package is the one imported.
cd "$work"
"$work/venv/bin/python" -c 'import kytext, sys; sys.exit(0 if kytext.__file__.startswith(sys.prefix) else "not the installed package: " + kytext.__file__)'
"$work/venv/bin/python" -m unittest discover -s "$source/python/tests" 2>&1
# The README's Python example, with the installed package.
python3 "$source/tests/readme_test.py" python "$work/venv/bin/python" "$source/README.md"

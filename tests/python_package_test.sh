#!/usr/bin/env bash
# The Python package as a user installs it, with Debian's python3 (whose
# sqlite3 module can load extensions) and its setuptools and wheel:
#  - python/build-dists.sh makes the sdist and, from it alone, the wheels of
#    the machines named (default: this one's; CI adds aarch64);
#  - each wheel's platform tag is manylinux_2_N_ARCH with 2.N the newest
#    glibc version that objdump finds among its library's symbols, ARCH the
#    library's machine, and the wheel carries LICENSE and NOTICE;
#  - `pip install` of the sdist alone (copied into an empty folder) in a new
#    virtual environment, the README's commands from the checkout in
#    another, and the wheel in a third: python/tests and the README's Python
#    example run against each installed package.
# CI runs it.
#   bash tests/python_package_test.sh [WORK_DIR [MACHINE...]]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-python-test}")
shift || true
machines=("$(uname -m)" "$@")
python=/usr/bin/python3
missing=()
"$python" -c 'import ensurepip' 2>/dev/null || missing+=(python3-venv)
"$python" -c 'import setuptools, wheel' 2>/dev/null || missing+=(python3-setuptools python3-wheel)
[ ${#missing[@]} -eq 0 ] || bash "$source/scripts/deps.sh" "${missing[@]}"
rm -rf "$work" "$source/python/build" "$source/python/kytext.egg-info"
mkdir -p "$work"
log=$work/install.log
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "failed: $*"; exit 1; }; }
fail() { echo "$*"; exit 1; }

bash "$source/python/build-dists.sh" "$work/dist" "${machines[@]}"
for whl in "$work"/dist/*.whl; do
  unpacked=$work/unpacked/$(basename "$whl")
  mkdir -p "$unpacked"
  "$python" -m zipfile -e "$whl" "$unpacked"
  library=$unpacked/kytext/libkysqlite3.so
  newest=$(objdump -T "$library" | grep -o 'GLIBC_2\.[0-9]*' | sort -t. -k2,2n -u | tail -n 1)
  machine=$("$python" -c 'import sys; print({62: "x86_64", 183: "aarch64"}[int.from_bytes(open(sys.argv[1], "rb").read()[18:20], "little")])' "$library")
  expected="manylinux_2_${newest#GLIBC_2.}_$machine"
  [[ "$(basename "$whl")" == kytext-*-py3-none-"$expected".whl ]] || fail "$(basename "$whl"): expected the tag $expected"
  for f in LICENSE NOTICE Unicode-3.0.txt; do
    ls "$unpacked"/kytext-*.dist-info/"$f" >/dev/null 2>&1 || fail "$(basename "$whl") lacks $f"
  done
  ! objdump -p "$library" | grep NEEDED | grep -v 'libc\.so\.6' || fail "$(basename "$whl"): its library needs more than the C library"
  echo "ok: $(basename "$whl"): the tag from the library's glibc versions ($newest, $machine), LICENSE and NOTICE"
done

# Each installed package, tested away from the source tree, so that the
# installed one is imported.
check() {  # venv
  (cd "$work" &&
    "$1/bin/python" -c 'import kytext, sys; sys.exit(0 if kytext.__file__.startswith(sys.prefix) else "not the installed package: " + kytext.__file__)' &&
    "$1/bin/python" -m unittest discover -s "$source/python/tests" 2>&1 &&
    python3 "$source/tests/readme_test.py" python "$1/bin/python" "$source/README.md")
}

# The sdist alone, in a folder of its own.
mkdir -p "$work/sdist-only"
cp "$work"/dist/kytext-*.tar.gz "$work/sdist-only/"
quiet "$python" -m venv --system-site-packages "$work/venv-sdist"
(cd "$work/sdist-only" && quiet "$work/venv-sdist/bin/pip" install --no-build-isolation --no-index ./kytext-*.tar.gz)
check "$work/venv-sdist"
license=$("$work/venv-sdist/bin/pip" show kytext | sed -n 's/^License: //p')
[ "$license" = "MIT AND Unicode-3.0" ] || fail "pip show kytext: License: $license"

# The README's commands, from the checkout.
(cd "$source" && quiet "$python" -m venv --system-site-packages "$work/venv-checkout" &&
  quiet "$work/venv-checkout/bin/pip" install --no-build-isolation ./python)
check "$work/venv-checkout"

# This machine's wheel.
quiet "$python" -m venv --system-site-packages "$work/venv-wheel"
quiet "$work/venv-wheel/bin/pip" install --no-index "$work"/dist/kytext-*_"$(uname -m)".whl
check "$work/venv-wheel"
echo "ok: the sdist alone, the checkout and the wheel installed and tested; License: $license"

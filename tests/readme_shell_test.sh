#!/usr/bin/env bash
# Every ```sh block of the README, run as a new user would run them: in a
# git clone of this checkout in WORK_DIR, with no ../shared beside it and CI
# unset (so scripts/test.sh reports the data's tests SKIPPED), one block
# after the other in the README's order, each in a new bash with errexit
# from the clone's root, with HOME in WORK_DIR. The Unicode data that the
# tables' block fetches comes from ../shared/unicode beside this checkout
# through fetch-unicode.sh's KYTEXT_UNICODE_MIRROR (no network to
# unicode.org here); without it that block is skipped, except in CI. After
# the blocks, the regenerated tables must equal the committed ones and no
# tracked file may have changed. The blocks install into /usr/local and
# dpkg -i, and remove it again themselves; what a failed run leaves is
# removed here. Needs root; CI runs it.
#   bash tests/readme_shell_test.sh [WORK_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$source/build-readme-shell}")
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: the README's install blocks need root"; exit 0; }
if ls /usr/local/lib/libkysqlite3.* >/dev/null 2>&1 ||
  dpkg-query -W -f='${Status}' libkysqlite3-0 2>/dev/null | grep -q "install ok installed"; then
  echo "kytext is installed already (/usr/local/lib or libkysqlite3-0): remove it first"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/home"
clone=$work/kytext
git clone -q "$source" "$clone"
echo "a clone of $(git -C "$clone" log -1 --format=%h) in $clone, with no ../shared beside it"
[ ! -e "$work/shared" ]

cleanup() {
  dpkg --purge libsqlite3-mod-kytext libkysqlite3-dev libkysqlite3-0 >/dev/null 2>&1 || true
  [ ! -f "$clone/build/install_manifest.txt" ] || xargs rm -f <"$clone/build/install_manifest.txt"
  ldconfig
}
trap cleanup EXIT

python3 "$source/tests/readme_test.py" shell "$source/README.md" "$work/blocks"
data=$source/../shared/unicode/12.0.0
env=(HOME="$work/home" KYTEXT_UNICODE_MIRROR="file://$(realpath -m "$data")")
for block in "$work"/blocks/*.sh; do
  name=$(basename "$block" .sh)
  line=$((10#${name#*-}))
  if grep -q 'fetch-unicode.sh' "$block" && [ ! -f "$data/UnicodeData.txt" ]; then
    [ "${CI:-}" != true ] || { echo "FAIL: no Unicode data in $data: CI needs ../shared beside the checkout"; exit 1; }
    echo "SKIPPED: the sh block at line $line: no Unicode data in $data to stand for unicode.org"
    continue
  fi
  echo "=== the sh block at line $line:"
  sed 's/^/    /' "$block"
  t0=$SECONDS
  if ! (cd "$clone" && env -u CI "${env[@]}" bash -euo pipefail "$block") >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    echo "FAIL: the README's sh block at line $line (its whole output: $work/$name.log)"
    exit 1
  fi
  echo "    ok in $((SECONDS - t0)) s; its last line: $(tail -n 1 "$work/$name.log")"
done

changed=$(git -C "$clone" status --porcelain --untracked-files=no)
[ -z "$changed" ] || { echo "FAIL: the README's commands changed tracked files:"; echo "$changed"; exit 1; }
untracked=$(git -C "$clone" status --porcelain | grep '^??' | grep -v ' build' || true)
[ -z "$untracked" ] || echo "left untracked outside build*/: $(tr '\n' ' ' <<<"$untracked")"
echo "ok: $(ls "$work"/blocks/*.sh | wc -l) sh blocks of the README in order in a fresh clone"

#!/usr/bin/env bash
# Fetches the Unicode data files that the table generator and the tests
# read into DIR, and checks each against the SHA-256 committed beside this
# script (unicode-VERSION.sha256, the list the generator checks too). Files
# already in DIR are checked, not fetched again: delete one that fails.
#
#   bash scripts/fetch-unicode.sh DIR
#
# The files come from https://www.unicode.org/Public/VERSION/ucd/ and
# (allkeys.txt) https://www.unicode.org/Public/UCA/VERSION/; with
# KYTEXT_UNICODE_MIRROR=URL every file comes from URL/NAME instead (a local
# copy; file:// URLs work). Exits 1 when a file cannot be fetched or
# carries another digest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The Unicode version's one definition is in the public header.
version=$(sed -n 's/^#define KYTEXT_UNICODE_VERSION "\([0-9.]*\)"$/\1/p' "$here/../include/kytext.h")
[ -n "$version" ] || { echo "$0: no KYTEXT_UNICODE_VERSION in include/kytext.h" >&2; exit 2; }
list="$here/unicode-$version.sha256"
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR   (fetches the Unicode $version files listed in $list into DIR)" >&2
  exit 2
fi
dir=$1
mkdir -p "$dir"

url_of() {
  if [ -n "${KYTEXT_UNICODE_MIRROR:-}" ]; then
    echo "${KYTEXT_UNICODE_MIRROR%/}/$1"
  elif [ "$1" = allkeys.txt ]; then
    echo "https://www.unicode.org/Public/UCA/$version/$1"
  else
    echo "https://www.unicode.org/Public/$version/ucd/$1"
  fi
}

fetch() {  # url, file
  if command -v curl >/dev/null; then
    curl -fsSL --retry 2 -o "$2" "$1"
  elif command -v wget >/dev/null; then
    wget -q -O "$2" "$1"
  else
    echo "neither curl nor wget is installed" >&2
    return 1
  fi
}

status=0
while read -r digest name <&3; do
  [ -n "$name" ] || continue
  file=$dir/$name
  if [ ! -e "$file" ]; then
    url=$(url_of "$name")
    echo "fetching $url"
    if ! fetch "$url" "$file.part"; then
      rm -f "$file.part"
      echo "$name: could not fetch $url"
      status=1
      continue
    fi
    mv "$file.part" "$file"
  fi
  actual=$(sha256sum "$file" | cut -d ' ' -f 1)
  if [ "$actual" = "$digest" ]; then
    echo "ok: $name"
  else
    echo "$name: SHA-256 $actual differs from the committed $digest ($list)"
    status=1
  fi
done 3<"$list"
exit $status

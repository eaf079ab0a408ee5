#!/usr/bin/env bash
# Installs the Debian packages that building and testing kytext need, where
# they are missing, and any named as arguments. Needs root (or sudo) only
# when something is missing.
set -euo pipefail

packages=(cmake ninja-build g++ make pkgconf libgtest-dev libsqlite3-dev sqlite3 binutils python3 "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, when they are missing and we are root.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64-posix wine64
  groff-base mandoc unzip binutils-mingw-w64-x86-64 "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages (run as root to install them): ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

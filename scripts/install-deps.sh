#!/usr/bin/env bash
# Installs the Debian packages the builds, tests and checks need, when they are missing and we are
# root; as another user it names the missing ones and exits with 1. Every command a script, test
# fixture or test calls comes from one of these packages (many are part of every Debian system and
# listed all the same, so that the list is complete).
#
#   scripts/install-deps.sh [PACKAGE...]        everything scripts/test.sh needs
#   scripts/install-deps.sh demo [PACKAGE...]   only what scripts/demo.sh needs: the native
#                                               release build of the program
set -euo pipefail

# What scripts/demo.sh needs: configuring the release preset (which configures the tests too, so
# GoogleTest's package) and building the program; liburing-dev for grouped file-system calls
# through io_uring in the POSIX build (linked statically); cmake also brings ctest and cpack. The
# demo itself calls the coreutils (mktemp, touch, date, ls, rm), sed, grep and awk.
demo_packages=(cmake ninja-build g++ libgtest-dev liburing-dev coreutils sed grep mawk)

if [ "${1:-}" == demo ]; then
  shift
  packages=("${demo_packages[@]}" "$@")
else
  packages=(
  "${demo_packages[@]}"
  # the Windows build and its tests: MinGW-w64, its objdump, and Wine 8 (/usr/lib/wine/wine64 and
  # /usr/lib/wine/wineserver, neither of them on the PATH)
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
  # sanitizer and fuzz builds
  clang libclang-rt-14-dev
  # format and lint checks: /usr/bin/clang-format and /usr/bin/clang-tidy
  clang-format clang-tidy
  # package checks: man page lint and the Windows zip (unzip; iconv from libc-bin makes the task
  # template UTF-16, xmllint checks it); the Debian package (cpack's DEB generator calls
  # dpkg-shlibdeps from dpkg-dev and file; the check calls dpkg-deb, dpkg and lintian, which takes
  # about 80 s to install on a fresh machine) and its installed files (objcopy from binutils strips
  # .comment, gzip compresses the man page, systemd-analyze verifies the units, logrotate checks
  # the snippet)
  groff-base mandoc unzip libc-bin libxml2-utils dpkg dpkg-dev file lintian binutils systemd
  logrotate
  # the Windows Installer package: the build target `msi` and the check of an upgrade call
  # /usr/bin/wixl (Debian ships it apart from msitools, in the package wixl); the check reads the
  # package's tables with /usr/bin/msiinfo from msitools
  msitools wixl
  # tests as another user (setpriv), server locks of the test Wine prefix (lslocks), a mount
  # namespace without /proc (unshare, and /bin/mount from mount; /bin/sh from dash)
  util-linux mount dash
  # the end-to-end tests in other locales: localedef (libc-bin) compiles glibc's locale sources,
  # which the package locales holds
  locales
  # the benchmarks' second peer for deleting runs, /usr/sbin/tmpreaper
  tmpreaper
  # what the scripts call besides the demo's: git ls-files, find, tar (dpkg-deb calls it), gzip
  # and zcat, diff, and more of the coreutils (sort, readlink, env, md5sum, od, ...)
  git findutils tar gzip diffutils
  "$@")
fi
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

#!/usr/bin/env bash
# Builds the two packages and checks what is in them:
#   POSIX    `cmake --install` into a fresh prefix and the cpack tarball: the file list, the
#            installed program's version, the man page (no groff or mandoc warnings, every
#            option of the program documented) and the sample configuration file;
#   Windows  the cpack zip: the file list, CR LF text files, the DLLs Kestrove.exe imports
#            (system DLLs only) and the sample configuration file.
# Both sample files must parse as they are and with every commented option line switched on,
# and must delete nothing either way.
#
# By default it uses the `release` and `windows` preset builds, building only the program.
# KESTROVE_NATIVE_BUILD and KESTROVE_WINDOWS_BUILD name other, already configured build dirs.
# Exit status: 0 when every check passed, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

native_dir=${KESTROVE_NATIVE_BUILD:-build/release}
windows_dir=${KESTROVE_WINDOWS_BUILD:-build/windows}
[ -n "${KESTROVE_NATIVE_BUILD:-}" ] || cmake --preset release >/dev/null
[ -n "${KESTROVE_WINDOWS_BUILD:-}" ] || cmake --preset windows >/dev/null
cmake --build "$native_dir" --target kestrove >/dev/null
cmake --build "$windows_dir" --target kestrove >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native_dir/CMakeCache.txt")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-packages-XXXXXX")
wine_prefix=""
# Runs at every exit: stops the Wine prefix's server and removes the scratch area. It never changes
# the exit status: nothing in it may fail the script.
cleanup() {
  set +e
  [ -z "$wine_prefix" ] || "$source_dir/scripts/wine-prefix.sh" stop "$wine_prefix"
  rm -rf "$work"
  true
}
trap cleanup EXIT

failures=0
ok() { echo "ok:   $*"; }
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# check DESCRIPTION EXPECTED ACTUAL: compares two texts, shows both when they differ.
check() {
  if [ "$2" == "$3" ]; then
    ok "$1"
  else
    fail "$1"
    diff <(echo "$2") <(echo "$3") | sed 's/^/      /' >&2 || true
  fi
}
# crlf_only FILE: every line of FILE ends with CR LF.
crlf_only() {
  [ -s "$1" ] && ! LC_ALL=C grep -q $'[^\r]$\|^$' "$1"
}

echo "== POSIX install tree (version $version)"
prefix=$work/prefix
cmake --install "$native_dir" --prefix "$prefix" >/dev/null
check "installed files" "bin/kestrove
share/doc/kestrove/README.md
share/doc/kestrove/kestrove.conf
share/man/man1/kestrove.1" "$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
kestrove=$prefix/bin/kestrove
check "installed program's version" "Kestrove $version" "$("$kestrove" -V | head -n 1)"

echo "== POSIX tarball"
cpack --config "$native_dir/CPackConfig.cmake" -B "$work/tgz" >/dev/null
tarballs=("$work"/tgz/kestrove-"$version"-*.tar.gz)
if [ -f "${tarballs[0]}" ]; then
  top=$(basename "${tarballs[0]}" .tar.gz)
  check "tarball $(basename "${tarballs[0]}")" "$top/bin/kestrove
$top/share/doc/kestrove/README.md
$top/share/doc/kestrove/kestrove.conf
$top/share/man/man1/kestrove.1" "$(tar -tzf "${tarballs[0]}" | grep -v '/$' | LC_ALL=C sort)"
else
  fail "no tarball kestrove-$version-*.tar.gz"
fi

echo "== man page"
man_page=$prefix/share/man/man1/kestrove.1
check "groff -man -ww -z" "" "$(groff -man -ww -z "$man_page" 2>&1)"
check "mandoc -T lint" "" "$(mandoc -T lint "$man_page" 2>&1)"
release_date=$("$kestrove" -V | sed -n 's/^Release date //p' |
  awk -F- '{ printf "%04d-%02d-%02d", $1, $2, $3 }')
check "man page title: version and release date of the program" \
  ".TH KESTROVE 1 \"$release_date\" \"Kestrove $version\" \"User Commands\"" \
  "$(grep '^\.TH ' "$man_page")"
check "man page sections" "NAME
SYNOPSIS
DESCRIPTION
OPTIONS
CONFIGURATION FILES
TIME STAMP FORMAT
EXIT STATUS
EXAMPLES
FILES" "$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$man_page" | grep -v -e NOTES -e 'SEE ALSO')"
# Every option the program lists in its help has an entry in OPTIONS, under both its names.
missing=""
while IFS= read -r line; do
  short=${line%%|*}
  long=$(sed 's/.*|--//; s/[=[].*//' <<<"$line")
  roff_short=${short//-/\\-}
  grep '^\.B' "$man_page" | grep -F -e "$roff_short=" -e "$roff_short \"" |
    grep -F -- "\\-\\-$long" >/dev/null || missing+=" $short|--$long"
done < <("$kestrove" --help | grep '^-')
check "every option of --help is in the man page" "" "${missing# }"

# sample_check NAME SAMPLE: the sample file, used with a working directory and a pattern from the
# command line, only pretends; with every commented option line switched on (directory and log
# file pointed into the scratch area) it still parses, still only pretends, and logs.
sample_check() {
  local name=$1 sample=$2 victim=$work/victim-$1 out code
  rm -rf "$victim"
  mkdir -p "$victim"
  for day in 40 50 60 70 80 90 100; do
    touch -d "-$day days" "$victim/app-$day.log" "$victim/app-$day.log.bz2"
  done
  touch -d "-200 days" "$victim/current.log" "$victim/notes.txt"
  local before
  before=$(ls "$victim")

  out=$("$kestrove" "-c=$sample" -t= 2>&1) && code=0 || code=$?
  check "$name as shipped names no pattern" "1 Error: Value for option -p is missing. Try -h for help." \
    "$code $out"

  out=$("$kestrove" "-c=$sample" "-D=$victim" "-p=*" -v=2 -t= 2>&1) && code=0 || code=$?
  if [ $code -eq 0 ] && grep -q '^faked deleting' <<<"$out" && ! grep -q '^deleting' <<<"$out" &&
    [ "$(ls "$victim")" == "$before" ]; then
    ok "$name with a directory and a pattern only pretends"
  else
    fail "$name with a directory and a pattern (exit code $code):"
    sed 's/^/      /' <<<"$out" >&2
  fi

  local all_on=$work/all-on-$name
  tr -d '\r' <"$sample" |
    sed -e "s|^[#;]--directory=.*|--directory=$victim|" \
      -e "s|^[#;]--logfile=.*|--logfile=$work/$name.log|" \
      -e 's/^[#;]--/--/' >"$all_on"
  out=$("$kestrove" "-c=$all_on" -v=2 2>&1) && code=0 || code=$?
  if [ $code -eq 0 ] && [ -z "$out" ] && grep -q 'faked deleting' "$work/$name.log" &&
    ! grep -q '[0-9] deleting' "$work/$name.log" && [ "$(ls "$victim")" == "$before" ]; then
    ok "$name with every option line on only pretends, into its log file"
  else
    fail "$name with every option line on (exit code $code):"
    sed 's/^/      /' <<<"$out" >&2
    sed 's/^/      log: /' "$work/$name.log" >&2 2>/dev/null || true
  fi
}
echo "== POSIX sample configuration"
sample_check kestrove.conf "$prefix/share/doc/kestrove/kestrove.conf"

echo "== Windows zip"
cpack --config "$windows_dir/CPackConfig.cmake" -B "$work/zip" >/dev/null
zip=$work/zip/kestrove-$version-win64.zip
if [ -f "$zip" ]; then
  check "zip $(basename "$zip")" "Kestrove.conf
Kestrove.exe
README.txt" "$(unzip -Z1 "$zip" | LC_ALL=C sort)"
  unzip -q "$zip" -d "$work/win"
  crlf_only "$work/win/README.txt" && ok "README.txt has CR LF line ends" ||
    fail "README.txt has lines without CR LF"
  check "README.txt is README.md" "$(cat README.md)" "$(tr -d '\r' <"$work/win/README.txt")"
  crlf_only "$work/win/Kestrove.conf" && ok "Kestrove.conf has CR LF line ends" ||
    fail "Kestrove.conf has lines without CR LF"

  imports=$(x86_64-w64-mingw32-objdump -p "$work/win/Kestrove.exe" | sed -n 's/^\s*DLL Name: //p')
  echo "      Kestrove.exe imports: $(echo $imports)"
  foreign=$(grep -v -i -x -e kernel32.dll -e user32.dll -e advapi32.dll -e shell32.dll \
    -e msvcrt.dll -e ucrtbase.dll -e 'api-ms-win-.*\.dll' <<<"$imports" || true)
  [ -n "$imports" ] && [ -z "$foreign" ] && ok "Kestrove.exe imports system DLLs only" ||
    fail "Kestrove.exe imports non-system DLLs: ${foreign:-(none found at all)}"

  echo "== Windows sample configuration (read by the native program)"
  sample_check Kestrove.conf "$work/win/Kestrove.conf"

  # The unpacked zip under Wine, in a prefix of its own: Kestrove.exe starts, and reads the
  # Kestrove.conf beside it, so an ordinary run only pretends.
  echo "== Windows zip under Wine"
  wine_prefix=$(cd "$windows_dir" && pwd)/wineprefix-packages
  "$source_dir/scripts/wine-prefix.sh" start "$wine_prefix" || fail "Wine prefix $wine_prefix"
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all
  wine=/usr/lib/wine/wine64
  victim=$work/victim-wine
  mkdir -p "$victim"
  touch -d "-40 days" "$victim/app-1.log"
  touch -d "-50 days" "$victim/APP-2.LOG"
  win_victim=Z:${victim//\//\\}
  out=$("$wine" "$work/win/Kestrove.exe" "-D=$win_victim" "-p=*.log" -t= </dev/null 2>&1 |
    tr -d '\r' | sed 's/(age=[0-9.]*)/(age=A)/') &&
    code=0 || code=$?
  check "Kestrove.exe from the zip runs in fake mode by its Kestrove.conf" "0
faked deleting (age=A): $win_victim\\APP-2.LOG
faked deleting (age=A): $win_victim\\app-1.log" "$code
$out"
  [ -f "$victim/app-1.log" ] && [ -f "$victim/APP-2.LOG" ] || fail "Kestrove.exe deleted files"
  "$source_dir/scripts/wine-prefix.sh" stop "$wine_prefix"
  "$source_dir/scripts/wine-prefix.sh" gone "$wine_prefix" && ok "Wine stopped, nothing of it left" ||
    fail "Wine left a server or its directory"
else
  fail "no zip $(basename "$zip")"
fi

if [ $failures -ne 0 ]; then
  echo "check-packages.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-packages.sh: all package checks passed"

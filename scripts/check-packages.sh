#!/usr/bin/env bash
# Builds the packages and checks them as an administrator gets them:
#   POSIX    `cmake --install` into a prefix other than the configured one: the file list, the
#            installed program's version, a man page and a service that name that prefix, the man
#            page's lint (groff, mandoc) and sections, every option of the program documented;
#            the systemd units (systemd-analyze verify); the logrotate snippet (logrotate --debug);
#   Debian   the cpack .deb: its file list (dpkg-deb -c), control fields and conffile, lintian,
#            an install into a throwaway root with dpkg --root (a reinstall keeps an edited
#            conffile) and the installed program's -V, a man page and a service naming /usr;
#   Windows  the cpack zip: the file list (no Kestrove.conf), CR LF text files, README.txt (the
#            manual for Windows, ASCII), the Task Scheduler template (UTF-16, well-formed, "Start
#            in" the program's folder, no second instance, daily), the DLLs Kestrove.exe imports
#            and its version resource; under Wine a fresh unpack that deletes nothing, a copy of
#            the sample set up as README.txt says, an upgrade that keeps the administrator's
#            files, and schtasks /create /xml taking the template;
#   both     README.txt, the sample and the template name the folders of their package, the zip's
#            C:\Tools, the MSI's C:\Program Files\Kestrove for the program and
#            C:\ProgramData\Kestrove for the administrator's files, and no placeholder: every
#            command they show, split as Kestrove splits a Windows command line, names a file in
#            one of those folders (a blank in a path is quoted), and the template runs
#            Kestrove.exe with a configuration file, a log file and -v=2;
#   MSI      the `msi` build target's Windows Installer package: version, per-machine scope, the
#            zip's files; under Wine a fresh install (msiexec /i /qn) and the installed program's
#            -V, its README.txt's steps in C:\ProgramData\Kestrove and the template's command,
#            which leaves lines in its log file also when nothing is deleted, an uninstall that
#            removes it all; an upgrade from a package of a lower version,
#            built here by wixl from the same files, that keeps an edited Kestrove.conf; a
#            downgrade refused; an uninstall (msiexec /x /qn) that removes the program's files and
#            keeps Kestrove.conf.
# The licence: LICENSE names the copyright holder as the program's -V does; the Debian copyright
# file (machine-readable format) and the Windows packages carry its text.
# Both sample configuration files: a minimum age, a keep count and fake mode active; they parse as
# they are and with every commented option line switched on, and delete nothing either way; with
# fake mode off they spare every file younger than the minimum age and the keep count.
#
# By default it uses the `release` and `windows` preset builds, building only the program.
# KESTROVE_NATIVE_BUILD and KESTROVE_WINDOWS_BUILD name other, already configured build dirs.
# systemd-analyze and lintian are used when installed (scripts/install-deps.sh installs both); a
# check without them says that it was skipped.
# Exit status: 0 when every check passed, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source scripts/check-version-resource.sh

native_dir=${KESTROVE_NATIVE_BUILD:-build/release}
windows_dir=${KESTROVE_WINDOWS_BUILD:-build/windows}
# quietly COMMAND...: runs a configure or build step, showing its output only when it fails.
quietly() {
  local out
  if ! out=$("$@" 2>&1); then
    echo "$out" >&2
    echo "check-packages.sh: $* failed" >&2
    exit 1
  fi
}
[ -n "${KESTROVE_NATIVE_BUILD:-}" ] || quietly cmake --preset release
[ -n "${KESTROVE_WINDOWS_BUILD:-}" ] || quietly cmake --preset windows
quietly cmake --build "$native_dir" --target kestrove
quietly cmake --build "$windows_dir" --target kestrove msi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native_dir/CMakeCache.txt")
configured_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$native_dir/CMakeCache.txt")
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
skip() { echo "skip: $*"; }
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
# files DIR: the files and links under DIR, relative and sorted.
files() {
  (cd "$1" && find . ! -type d -printf '%P\n' | LC_ALL=C sort)
}
# unit_value FILE KEY: the value of the first KEY= line of a unit file.
unit_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# win_split LINE: the arguments of a Windows command line as Kestrove splits it, one a line:
# blanks and tabs separate, double quotes group and are removed, a backslash is a character.
win_split() {
  local line=$1 arg="" have=0 quoted=0 c i
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ "$c" == '"' ]; then
      quoted=$((1 - quoted))
      have=1
    elif [ $quoted -eq 0 ] && [[ $c == [$' \t'] ]]; then
      [ $have -eq 0 ] || printf '%s\n' "$arg"
      arg=""
      have=0
    else
      arg+=$c
      have=1
    fi
  done
  [ $have -eq 0 ] || printf '%s\n' "$arg"
}

# task_value FILE NAME: the text of the element NAME of the action of the task template FILE.
task_value() {
  /usr/bin/xmllint --xpath "string(/*[local-name()='Task']/*[local-name()='Actions']/*[
    local-name()='Exec']/*[local-name()='$2'])" "$1" 2>/dev/null
}

# windows_texts NAME DIR PROGRAM_DIR DATA_DIR: README.txt, Kestrove.sample.conf and
# Kestrove-task.xml in DIR speak of the program in PROGRAM_DIR and of the administrator's files in
# DATA_DIR. No placeholder is left; every command README.txt shows for the steps (copy, notepad,
# schtasks /create, the program by its path) and every one the sample's header shows, split as
# Kestrove splits a Windows command line, names its files in these two folders only, so that a
# folder with a blank is quoted; the template runs PROGRAM_DIR\Kestrove.exe, started in
# PROGRAM_DIR, with DATA_DIR's applogs.conf, a log file there and -v=2.
windows_texts() {
  local name=$1 dir=$2 program_dir=$3 data_dir=$4 task_utf8=$work/task-$1.xml commands folders
  /usr/bin/iconv -f UTF-16 -t UTF-8 "$dir/Kestrove-task.xml" | tr -d '\r' >"$task_utf8"
  check "$name: README.txt, the sample and the template have no placeholder left" "" \
    "$(cat "$dir/README.txt" "$dir/Kestrove.sample.conf" "$task_utf8" | grep -o '@[A-Z_]*@' |
      LC_ALL=C sort -u | tr '\n' ' ')"
  commands=$( (tr -d '\r' <"$dir/README.txt" | grep -E '^  +(copy|notepad|schtasks /create|"?[A-Z]:\\.*Kestrove\.exe)' || true
    tr -d '\r' <"$dir/Kestrove.sample.conf" | sed -n 's/^;  *\(copy \|notepad \|"\{0,1\}[A-Z]:\\.*Kestrove\.exe\)/\1/p'
    echo "$(task_value "$dir/Kestrove-task.xml" Command) $(task_value "$dir/Kestrove-task.xml" Arguments)"))
  # The folder of every argument that names a path, an option's value included.
  folders=$(while IFS= read -r command; do
    win_split "$command" | sed -n 's/^\(-[A-Za-z]=\)\{0,1\}\([A-Z]:.*\)\\[^\\]*$/\2/p'
  done <<<"$commands" | LC_ALL=C sort -u)
  check "$name: the steps' $(wc -l <<<"$commands") commands name files in $program_dir and $data_dir only" \
    "$(printf '%s\n%s\n' "$program_dir" "$data_dir" | LC_ALL=C sort -u)" "$folders"
  check "$name: the template runs the program in its folder, with a conffile, a log file and -v=2" \
    "$program_dir\\Kestrove.exe
-c=$data_dir\\applogs.conf
-l=$data_dir\\applogs.log
-v=2
$program_dir" "$(win_split "$(task_value "$dir/Kestrove-task.xml" Command)")
$(win_split "$(task_value "$dir/Kestrove-task.xml" Arguments)")
$(task_value "$dir/Kestrove-task.xml" WorkingDirectory)"
}

# The files every POSIX install puts under its prefix, with SYSCONF for the configuration root.
posix_files() {
  local sysconf=$1 bin=$2
  LC_ALL=C sort <<EOF
$bin/kestrove
$sysconf/logrotate.d/kestrove
${bin%bin}lib/systemd/system/kestrove@.service
${bin%bin}lib/systemd/system/kestrove@.timer
${bin%bin}share/doc/kestrove/README
${bin%bin}share/doc/kestrove/changelog.gz
${bin%bin}share/doc/kestrove/copyright
${bin%bin}share/doc/kestrove/kestrove.conf
${bin%bin}share/man/man1/kestrove.1.gz
EOF
}

# installed_paths NAME ROOT BINDIR DOCDIR SYSCONFDIR FOREIGN...: the man page and the service of
# an install name the default configuration file, the sample, the units and the logrotate snippet
# where that install put them, and none of the FOREIGN prefixes (nor a placeholder left unset);
# ROOT is where the install's files are seen from here.
installed_paths() {
  local name=$1 root=$2 bindir=$3 docdir=$4 sysconfdir=$5 page service missing="" found path
  shift 5
  page=$(zcat "$root${bindir%bin}share/man/man1/kestrove.1.gz")
  for path in "$bindir/kestrove.conf" "$docdir/kestrove.conf" "$sysconfdir/logrotate.d/kestrove" \
    "${bindir%bin}lib/systemd/system/kestrove@.service"; do
    grep -q -F "$path" <<<"$page" || missing+=" $path"
  done
  found=$(grep -o -F "${@/#/-e}" <<<"$page" | LC_ALL=C sort -u | tr '\n' ' ' || true)
  found+=$(grep -o '@[A-Z_]*@' <<<"$page" | LC_ALL=C sort -u | tr '\n' ' ' || true)
  check "$name: the man page names the installed files, and no other prefix" "" \
    "${missing:+missing:$missing}${found:+ foreign: $found}"
  service=$root${bindir%bin}lib/systemd/system/kestrove@.service
  check "$name: the service runs the installed program" \
    "$bindir/kestrove -c=/etc/kestrove/%i.conf" "$(unit_value "$service" ExecStart)"
}

echo "== POSIX install into a prefix other than the configured one ($configured_prefix)"
prefix=$work/prefix
cmake --install "$native_dir" --prefix "$prefix" >/dev/null
check "installed files" "$(posix_files etc bin)" "$(files "$prefix")"
kestrove=$prefix/bin/kestrove
check "installed program's version" "Kestrove $version" "$("$kestrove" -V | head -n 1)"
installed_paths "cmake --install --prefix" "" "$prefix/bin" "$prefix/share/doc/kestrove" "$prefix/etc" \
  "$configured_prefix/"

echo "== licence"
check "LICENSE names the copyright holder as kestrove -V does" \
  "$("$kestrove" -V | grep '^Copyright ')" "$(grep '^Copyright ' LICENSE)"
copyright=$prefix/share/doc/kestrove/copyright
check "copyright: Debian's machine-readable format, the holder with the release year, one licence" \
  "Copyright: $("$kestrove" -V | sed -n 's/^Release date \([0-9]*\)-.*/\1/p') \
$("$kestrove" -V | sed -n 's/^Copyright (C) //p')
Files: *
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
License: Expat" \
  "$(grep -e '^Format:' -e '^Files:' -e '^Copyright:' -e '^License:' "$copyright" | LC_ALL=C sort -u)"
# The licence's text in the copyright file (the paragraph of the last "License: Expat", unindented)
# is LICENSE from its permission notice on.
check "copyright: the licence's text is LICENSE's" \
  "$(sed -n '/^Permission is hereby granted/,$p' LICENSE)" \
  "$(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//')"

echo "== systemd units"
units=$prefix/lib/systemd/system
check "service: a oneshot run of /etc/kestrove/NAME.conf, hardened, that may still delete" \
  "oneshot strict yes yes kestrove" \
  "$(for key in Type ProtectSystem NoNewPrivileges PrivateTmp LogsDirectory; do
    unit_value "$units/kestrove@.service" $key
  done | tr '\n' ' ' | sed 's/ $//')"
grep -q '^#.*ReadWritePaths=' "$units/kestrove@.service" &&
  ok "service: says how to name the directory to clean (ReadWritePaths=)" ||
  fail "service: no word on ReadWritePaths="
check "timer: daily, persistent, enabled by timers.target" "daily true timers.target" \
  "$(for key in OnCalendar Persistent WantedBy; do unit_value "$units/kestrove@.timer" $key; done |
    tr '\n' ' ' | sed 's/ $//')"
if [ -x /usr/bin/systemd-analyze ]; then
  # The prefix's service names the program installed there, so verify finds it. --man=no: the
  # page is not on this machine's MANPATH.
  out=$(cd "$work" && /usr/bin/systemd-analyze verify --man=no "$units/kestrove@.service" \
    "$units/kestrove@.timer" 2>&1) && code=0 || code=$?
  check "systemd-analyze verify: both units, no finding" "0" "$code$out"
else
  skip "systemd-analyze verify: /usr/bin/systemd-analyze is not installed (package systemd)"
fi

echo "== logrotate snippet"
out=$(/usr/sbin/logrotate --debug --state "$work/logrotate.state" "$prefix/etc/logrotate.d/kestrove" \
  2>&1) && code=0 || code=$?
if [ $code -eq 0 ] && ! grep -q '^error:' <<<"$out"; then
  ok "logrotate --debug reads the snippet without errors"
else
  fail "logrotate --debug (exit code $code):"
  sed 's/^/      /' <<<"$out" >&2
fi
# The sample's --logfile, the service's writable LogsDirectory and the rotated files agree.
check "the sample's log, the service's LogsDirectory and logrotate name /var/log/kestrove" \
  "/var/log/kestrove /var/log/kestrove /var/log/kestrove" \
  "$(sed -n 's|^#--logfile=\(.*\)/[^/]*$|\1|p' "$prefix/share/doc/kestrove/kestrove.conf") \
/var/log/$(unit_value "$units/kestrove@.service" LogsDirectory) \
$(sed -n 's|^rotating pattern: \(.*\)/\*\.log .*|\1|p' <<<"$out")"

echo "== man page"
man_page=$work/kestrove.1
zcat "$prefix/share/man/man1/kestrove.1.gz" >"$man_page"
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
RUNNING ON A SCHEDULE
COMING FROM OTHER TOOLS
EXAMPLES
FILES" "$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$man_page" | grep -v -e NOTES -e 'SEE ALSO')"
# Every option the program lists in its help has an entry in OPTIONS, under both its names.
missing=""
while IFS= read -r line; do
  # An option with a long name only: that name.
  if [[ $line == --* ]]; then
    long=$(sed 's/^--//; s/[=[].*//' <<<"$line")
    grep '^\.B' "$man_page" | grep -F -- "\\-\\-${long//-/\\-}" >/dev/null ||
      missing+=" --$long"
    continue
  fi
  short=${line%%|*}
  long=$(sed 's/.*|--//; s/[=[].*//' <<<"$line")
  roff_short=${short//-/\\-}
  grep '^\.B' "$man_page" | grep -F -e "$roff_short=" -e "$roff_short \"" |
    grep -F -- "\\-\\-$long" >/dev/null || missing+=" $short|--$long"
done < <("$kestrove" --help | grep '^-')
check "every option of --help is in the man page" "" "${missing# }"

# sample_check NAME SAMPLE: the sample file as shipped has a minimum age, a keep count and fake
# mode active. Used with a working directory and a pattern from the command line it only pretends;
# with every commented option line switched on (directory and log file pointed into the scratch
# area) it still parses, still only pretends, and logs. With fake mode switched off on the command
# line, on 60 files of one a day, it deletes only the files older than its minimum age and never
# below its keep count: today's file stays.
sample_check() {
  local name=$1 sample=$2 victim=$work/victim-$1 out code age keep
  age=$(tr -d '\r' <"$sample" | sed -n 's/^--AgeMin=\([0-9]*\)$/\1/p')
  keep=$(tr -d '\r' <"$sample" | sed -n 's/^--keep=\([0-9]*\)$/\1/p')
  if [ "${age:-0}" -gt 0 ] && [ "${keep:-0}" -gt 0 ] && tr -d '\r' <"$sample" | grep -q -x -- --fake
  then
    ok "$name: --AgeMin=$age, --keep=$keep and --fake are active"
  else
    fail "$name: active lines --AgeMin='$age' --keep='$keep', --fake: $(tr -d '\r' <"$sample" |
      grep -c -x -- --fake)"
  fi

  rm -rf "$victim"
  mkdir -p "$victim"
  for day in 40 50 60 70 80 90 100; do
    touch -d "-$day days" "$victim/app-$day.log" "$victim/app-$day.log.bz2"
  done
  touch -d "-200 days" "$victim/current.log" "$victim/notes.txt"
  local before
  before=$(ls "$victim")

  out=$("$kestrove" "-c=$sample" -t= 2>&1) && code=0 || code=$?
  check "$name: as shipped names no pattern" "1 Error: Value for option -p is missing. Try -h for help." \
    "$code $out"

  out=$("$kestrove" "-c=$sample" "-D=$victim" "-p=*" -v=2 -t= 2>&1) && code=0 || code=$?
  if [ $code -eq 0 ] && grep -q '^faked deleting' <<<"$out" && ! grep -q '^deleting' <<<"$out" &&
    [ "$(ls "$victim")" == "$before" ]; then
    ok "$name: with a directory and a pattern only pretends"
  else
    fail "$name: with a directory and a pattern (exit code $code):"
    sed 's/^/      /' <<<"$out" >&2
  fi

  local all_on=$work/all-on-$name
  tr -d '\r' <"$sample" |
    sed -e "s|^[#;]--directory=.*|--directory=$victim|" \
      -e "s|^[#;]--logfile=.*|--logfile=$work/$name.log|" \
      -e 's/^[#;]--/--/' >"$all_on"
  out=$("$kestrove" "-c=$all_on" -v=2 2>&1) && code=0 || code=$?
  # With its --json line on, standard output takes JSON objects beside the text in the log file:
  # nothing else, and no removal that is not pretended.
  local out_ok=true
  if [ -n "$out" ] && { grep -qv '^{"event":' <<<"$out" ||
    grep -q '"event":"delete".*"fake":false' <<<"$out"; }; then
    out_ok=false
  fi
  if [ $code -eq 0 ] && $out_ok && grep -q 'faked deleting' "$work/$name.log" &&
    ! grep -q '[0-9] deleting' "$work/$name.log" && [ "$(ls "$victim")" == "$before" ]; then
    ok "$name: with every option line on only pretends, into its log file"
  else
    fail "$name: with every option line on (exit code $code):"
    sed 's/^/      /' <<<"$out" >&2
    sed 's/^/      log: /' "$work/$name.log" >&2 2>/dev/null || true
  fi

  # Sixty logs, one a day, the youngest written an hour ago: with fake mode off the sample's own
  # minimum age and keep count decide, so day N goes exactly when N is at least the minimum age.
  rm -rf "$victim"
  mkdir -p "$victim"
  local expected="" day
  for day in $(seq 0 59); do
    touch -d "-$day days -1 hour" "$victim/$(printf 'day-%02d.log' "$day")"
    if [ "$day" -lt "${age:-0}" ] || [ "$day" -lt "${keep:-0}" ]; then
      expected+=$(printf 'day-%02d.log' "$day")$'\n'
    fi
  done
  out=$("$kestrove" "-c=$sample" "-D=$victim" "-p=*.log" --fake=0 -v=0 2>&1) && code=0 || code=$?
  check "$name: with fake mode off, 60 daily logs keep days 0 to $((age - 1)), today's included" \
    "0 ${expected%$'\n'}" "$code $(ls "$victim")"
}
echo "== POSIX sample configuration"
sample_check kestrove.conf "$prefix/share/doc/kestrove/kestrove.conf"

echo "== Debian package"
cpack --config "$native_dir/CPackConfig.cmake" -B "$work/deb" >/dev/null
deb=$work/deb/kestrove_${version}_amd64.deb
if [ -f "$deb" ]; then
  check "$(basename "$deb"): dpkg-deb -c" "$(posix_files ./etc ./usr/bin)" \
    "$(/usr/bin/dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)"
  check "control: package, version, architecture, section" "kestrove $version amd64 admin" \
    "$(/usr/bin/dpkg-deb -f "$deb" Package Version Architecture Section | sed 's/^[^:]*: //' |
      tr '\n' ' ' | sed 's/ $//')"
  depends=$(/usr/bin/dpkg-deb -f "$deb" Depends)
  grep -q 'libc6 (>= ' <<<"$depends" && grep -q 'libstdc++6 (>= ' <<<"$depends" &&
    ok "control: Depends from the program's libraries: $depends" ||
    fail "control: Depends is \"$depends\""
  check "conffiles: the logrotate snippet" "/etc/logrotate.d/kestrove" \
    "$(/usr/bin/dpkg-deb -I "$deb" conffiles)"

  if [ -x /usr/bin/lintian ]; then
    # Every tag, down to the pedantic ones, fails the check, an unused override's too; overridden
    # tags (none today) are shown with their reasons. Lintian would count the shown overrides as
    # failures, so the tags are read here instead.
    # Lintian's cache files go to TMPDIR and stay there: keep them in the scratch area.
    mkdir -p "$work/lintian-tmp"
    out=$(TMPDIR="$work/lintian-tmp" /usr/bin/lintian -I --pedantic --show-overrides --fail-on none \
      "$deb" 2>&1) && code=0 || code=$?
    out=$(grep -v 'running with root privileges' <<<"$out" || true)
    if [ $code -eq 0 ] && ! grep -q '^[EWIPX]:' <<<"$out"; then
      ok "lintian: no tags but the overridden ones"
    else
      fail "lintian (exit code $code):"
    fi
    [ -z "$out" ] || sed 's/^/      /' <<<"$out"
  else
    skip "lintian: /usr/bin/lintian is not installed (package lintian)"
  fi

  # A throwaway root with an empty dpkg database: dpkg installs the package there as it would on a
  # system (its libraries are this machine's, hence --force-depends).
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  dpkg_root() {
    /usr/bin/dpkg --root="$root" --log=/dev/null --force-depends --force-not-root "$@" 2>&1
  }
  out=$(dpkg_root -i "$deb") && code=0 || code=$?
  check "dpkg --root: installed" "0 install ok installed" \
    "$code $(/usr/bin/dpkg-query --root="$root" -W -f='${Status}' kestrove 2>&1)"
  check "dpkg --root: the installed program's -V" "Kestrove $version" \
    "$("$root/usr/bin/kestrove" -V | head -n 1)"
  installed_paths "Debian package" "$root" /usr/bin /usr/share/doc/kestrove /etc \
    "$configured_prefix/" "$work"
  check "Debian package: its service is the verified one, for /usr/bin" \
    "$(sed "s|$prefix/bin/|/usr/bin/|g" "$units/kestrove@.service")" \
    "$(cat "$root/usr/lib/systemd/system/kestrove@.service")"
  # The administrator's change to the conffile survives a reinstall; a plain file would not.
  echo "# changed by the administrator" >>"$root/etc/logrotate.d/kestrove"
  out=$(dpkg_root -i "$deb") && code=0 || code=$?
  if [ $code -eq 0 ] && grep -q -x '# changed by the administrator' "$root/etc/logrotate.d/kestrove"
  then
    ok "dpkg --root: a reinstall keeps the edited /etc/logrotate.d/kestrove"
  else
    fail "dpkg --root: reinstall (exit code $code) lost the edited conffile:"
    sed 's/^/      /' <<<"$out" >&2
  fi
else
  fail "no Debian package $(basename "$deb")"
fi

echo "== Windows zip"
cpack --config "$windows_dir/CPackConfig.cmake" -B "$work/zip" >/dev/null
zip=$work/zip/kestrove-$version-win64.zip
if [ -f "$zip" ]; then
  check "zip $(basename "$zip"): no Kestrove.conf, so an upgrade keeps the administrator's" \
    "Kestrove-task.xml
Kestrove.exe
Kestrove.sample.conf
LICENSE.txt
README.txt" "$(unzip -Z1 "$zip" | LC_ALL=C sort)"
  win=$work/win
  unzip -q "$zip" -d "$win"

  for text in README.txt Kestrove.sample.conf LICENSE.txt; do
    crlf_only "$win/$text" && ok "$text has CR LF line ends" || fail "$text has lines without CR LF"
  done
  windows_texts zip "$win" 'C:\Tools' 'C:\Tools'
  check "LICENSE.txt is LICENSE" "$(cat LICENSE)" "$(tr -d '\r' <"$win/LICENSE.txt")"
  LC_ALL=C grep -q '[^ -~'$'\r'']' "$win/README.txt" && fail "README.txt holds non-ASCII bytes" ||
    ok "README.txt is ASCII, as every Notepad shows it"
  unnamed=""
  for file in $(unzip -Z1 "$zip"); do
    [ "$file" == README.txt ] || grep -q -F "$file" "$win/README.txt" || unnamed+=" $file"
  done
  check "README.txt names every file of the zip" "" "${unnamed# }"

  # The task template: UTF-16 with a byte-order mark and CR LF, as Task Scheduler writes them.
  task=$win/Kestrove-task.xml
  task_utf8=$work/task.xml
  check "Kestrove-task.xml starts with the UTF-16LE byte-order mark" "fffe" \
    "$(head -c 2 "$task" | od -An -tx1 | tr -d ' \n')"
  /usr/bin/iconv -f UTF-16 -t UTF-8 "$task" >"$task_utf8" && crlf_only "$task_utf8" &&
    ok "Kestrove-task.xml is UTF-16 text with CR LF line ends" ||
    fail "Kestrove-task.xml is not UTF-16 text with CR LF line ends"
  out=$(/usr/bin/xmllint --noout "$task" 2>&1) && code=0 || code=$?
  check "Kestrove-task.xml is well-formed (xmllint)" "0" "$code$out"
  xpath() {
    /usr/bin/xmllint --xpath "string(/*[local-name()='Task']/$1)" "$task" 2>/dev/null
  }
  path='*[local-name()='
  command=$(xpath "${path}'Actions']/${path}'Exec']/${path}'Command']")
  check "task: \"Start in\" is the program's folder" "${command%\\*}" \
    "$(xpath "${path}'Actions']/${path}'Exec']/${path}'WorkingDirectory']")"
  check "task: no new instance while one runs" "IgnoreNew" \
    "$(xpath "${path}'Settings']/${path}'MultipleInstancesPolicy']")"
  check "task: a daily calendar trigger" "1" \
    "$(xpath "${path}'Triggers']/${path}'CalendarTrigger']/${path}'ScheduleByDay']/${path}'DaysInterval']")"

  imports=$(x86_64-w64-mingw32-objdump -p "$win/Kestrove.exe" | sed -n 's/^\s*DLL Name: //p')
  echo "      Kestrove.exe imports: $(echo $imports)"
  foreign=$(grep -v -i -x -e kernel32.dll -e user32.dll -e advapi32.dll -e shell32.dll \
    -e msvcrt.dll -e ucrtbase.dll -e ntdll.dll -e 'api-ms-win-.*\.dll' <<<"$imports" || true)
  [ -n "$imports" ] && [ -z "$foreign" ] && ok "Kestrove.exe imports system DLLs only" ||
    fail "Kestrove.exe imports non-system DLLs: ${foreign:-(none found at all)}"
  check_version_resource "$win/Kestrove.exe" "$version" >/dev/null &&
    ok "Kestrove.exe: version resource $version, manifest asInvoker for Windows 10/11" ||
    fail "Kestrove.exe: version resource (see above)"

  echo "== Windows sample configuration (read by the native program)"
  sample_check Kestrove.sample.conf "$win/Kestrove.sample.conf"

  # The zip under Wine, in a prefix of its own, as README.txt tells an administrator to use it.
  echo "== Windows zip under Wine"
  wine_prefix=$(cd "$windows_dir" && pwd)/wineprefix-packages
  "$source_dir/scripts/wine-prefix.sh" start "$wine_prefix" || fail "Wine prefix $wine_prefix"
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all
  wine=/usr/lib/wine/wine64
  tools=$work/Tools
  win_tools=Z:${tools//\//\\}
  # run_exe ARG...: Kestrove.exe from the tools folder; prints the exit code, then the lines
  # without CR and with ages as A.
  run_exe() {
    local out code
    out=$("$wine" "$tools/Kestrove.exe" "$@" </dev/null 2>&1) && code=0 || code=$?
    echo "$code"
    tr -d '\r' <<<"$out" | sed 's/(age=[0-9.]*)/(age=A)/'
  }

  # A fresh unpack, with old logs in the program's folder itself: started without options (the
  # scheduled task's first mistake), Kestrove.exe deletes nothing.
  mkdir -p "$tools"
  unzip -q "$zip" -d "$tools"
  touch -d "-60 days" "$tools/old.log" "$tools/old.bak"
  check "fresh unpack: Kestrove.exe without options refuses and deletes nothing" \
    "1
Error: Value for option -p is missing. Try -h for help.
$(unzip -Z1 "$zip" | LC_ALL=C sort)
old.bak
old.log" "$(run_exe -t=)
$(files "$tools")"

  # The steps of README.txt: a copy of the sample with the folder and a pattern set.
  logs=$work/MyApp
  win_logs=Z:${logs//\//\\}
  mkdir -p "$logs"
  for day in 0 1 2 3 40 50 60 70 80 90; do
    touch -d "-$day days -1 hour" "$logs/MyApp-$day.log"
  done
  touch -d "-90 days" "$logs/notes.txt"
  tr -d '\r' <"$tools/Kestrove.sample.conf" |
    sed -e "s|^;--directory=.*|--directory=${win_logs//\\/\\\\}|" \
      -e 's/^;--pattern=\*\.log$/--pattern=*.log/' |
    sed 's/$/\r/' >"$tools/applogs.conf"
  check "a copy of the sample, folder and pattern set: the fake run lists the old logs" "0
faked deleting (age=A): $win_logs\\MyApp-90.log
faked deleting (age=A): $win_logs\\MyApp-80.log
faked deleting (age=A): $win_logs\\MyApp-70.log
faked deleting (age=A): $win_logs\\MyApp-60.log
faked deleting (age=A): $win_logs\\MyApp-50.log" "$(run_exe "-c=$win_tools\\applogs.conf" -t=)"
  sed -i 's/^--fake\r$/;--fake\r/' "$tools/applogs.conf"
  run_exe "-c=$win_tools\\applogs.conf" -t= >/dev/null
  check "with --fake commented out: deleted beyond 30 days, 5 youngest logs and notes.txt kept" \
    "MyApp-0.log
MyApp-1.log
MyApp-2.log
MyApp-3.log
MyApp-40.log
notes.txt" "$(files "$logs")"

  # An upgrade: the administrator's Kestrove.conf and cleanup files survive a new release
  # unpacked over the folder, and the sample does not come back as a live Kestrove.conf.
  printf -- '--verbose=2\r\n' >"$tools/Kestrove.conf"
  before=$(md5sum "$tools/Kestrove.conf" "$tools/applogs.conf")
  unzip -q -o "$zip" -d "$tools"
  check "upgrade: unpacking the zip over the folder keeps Kestrove.conf and applogs.conf" \
    "$before" "$(md5sum "$tools/Kestrove.conf" "$tools/applogs.conf")"

  # Task Scheduler takes the template (Wine's schtasks parses it and registers the task).
  rm -f "$wine_prefix/drive_c/windows/system32/tasks/Kestrove check"
  out=$("$wine" schtasks /create /xml "$win_tools\\Kestrove-task.xml" /tn "Kestrove check" \
    </dev/null 2>&1) && code=0 || code=$?
  if [ $code -eq 0 ] && [ -f "$wine_prefix/drive_c/windows/system32/tasks/Kestrove check" ]; then
    ok "schtasks /create /xml Kestrove-task.xml registers the task"
  else
    fail "schtasks /create /xml Kestrove-task.xml (exit code $code): $out"
  fi

  "$source_dir/scripts/wine-prefix.sh" stop "$wine_prefix"
  "$source_dir/scripts/wine-prefix.sh" gone "$wine_prefix" && ok "Wine stopped, nothing of it left" ||
    fail "Wine left a server or its directory"

  # The Windows Installer package: per machine into "C:\Program Files\Kestrove". Kestrove.conf
  # there is the administrator's, and no install, upgrade or uninstall may create, replace or
  # remove it.
  echo "== Windows Installer package"
  msi=$windows_dir/Kestrove-$version-win64.msi
  if [ -f "$msi" ]; then
    check "$(basename "$msi"): product name, version, per-machine scope" "Kestrove $version 1" \
      "$(/usr/bin/msiinfo export "$msi" Property | tr -d '\r' |
        awk -F'\t' '{ p[$1] = $2 }
          END { print p["ProductName"], p["ProductVersion"], p["ALLUSERS"] }')"
    check "the package's folder: ProgramFiles64Folder\\Kestrove" \
      "INSTALLDIR ProgramFiles64Folder Kestrove" \
      "$(/usr/bin/msiinfo export "$msi" Directory | tr -d '\r' | awk -F'\t' '$1 == "INSTALLDIR" {
        print $1, $2, $3 }')"
    check "the package's files are the zip's" "$(unzip -Z1 "$zip" | LC_ALL=C sort)" \
      "$(/usr/bin/msiinfo export "$msi" File | tr -d '\r' | tail -n +4 | cut -f 3 | LC_ALL=C sort)"

    # Under Wine in a new prefix, made for this run and removed after it: the Windows Installer
    # keeps its state in the machine, and the checks start on one that never saw Kestrove.
    wine_prefix=$(cd "$windows_dir" && pwd)/wineprefix-msi
    "$source_dir/scripts/wine-prefix.sh" stop "$wine_prefix"
    rm -rf "$wine_prefix"
    "$source_dir/scripts/wine-prefix.sh" start "$wine_prefix" || fail "Wine prefix $wine_prefix"
    export WINEPREFIX=$wine_prefix
    program_files="$wine_prefix/drive_c/Program Files/Kestrove"
    # win_path PATH: PATH as Wine shows it, on drive Z:.
    win_path() {
      local path
      path=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
      echo "Z:${path//\//\\}"
    }
    # run_msiexec EXPECTED ARG...: runs msiexec with a verbose log and prints its exit code (Wine
    # passes on its low 8 bits only). When that is not EXPECTED, the log's end goes to stderr.
    run_msiexec() {
      local expected=$1 code log=$work/msiexec.log
      shift
      "$wine" msiexec "$@" /l*v "$(win_path "$log")" </dev/null >/dev/null 2>&1 && code=0 ||
        code=$?
      if [ "$code" != "$expected" ]; then
        echo "      msiexec $* (exit code $code), the end of its log:" >&2
        tail -n 15 "$log" 2>/dev/null | tr -d '\r' | sed 's/^/        /' >&2 || true
      fi
      echo "$code"
    }
    # installed: the Kestrove products registered for uninstalling, as "NAME VERSION" lines.
    installed() {
      "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
        </dev/null 2>/dev/null | tr -d '\r' | awk '
        function flush() { if (name == "Kestrove") print name, version; name = ""; version = "" }
        /^HKEY_/ { flush() }
        $1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" { version = $3 }
        END { flush() }'
    }
    # installed_version: the first line of the installed Kestrove.exe -V, or else all it wrote and
    # its exit code.
    installed_version() {
      local out code
      out=$("$wine" "$program_files/Kestrove.exe" -V </dev/null 2>&1) && code=0 || code=$?
      out=$(tr -d '\r' <<<"$out")
      if [ $code -eq 0 ] && [[ $out == Kestrove\ * ]]; then
        head -n 1 <<<"$out"
      else
        echo "exit code $code: $out"
      fi
    }
    new_msi=$(win_path "$msi")
    package_files=$(unzip -Z1 "$zip" | LC_ALL=C sort)

    check "msiexec /i /qn on a fresh machine: the files, no Kestrove.conf, the product registered" \
      "0
$package_files
Kestrove $version" "$(run_msiexec 0 /i "$new_msi" /qn)
$(files "$program_files")
$(installed)"
    check "the installed Kestrove.exe -V" "Kestrove $version" "$(installed_version)"
    windows_texts MSI "$program_files" 'C:\Program Files\Kestrove' 'C:\ProgramData\Kestrove'

    # The steps of the installed README.txt: the cleanup's files in C:\ProgramData\Kestrove, a
    # copy of the sample with the folder and a pattern set, run as the template's task runs it.
    data=$wine_prefix/drive_c/ProgramData/Kestrove
    mkdir -p "$data"
    rm -rf "$logs"
    mkdir -p "$logs"
    for day in 0 1 2 3 4 5 40 50; do
      touch -d "-$day days -1 hour" "$logs/MyApp-$day.log"
    done
    tr -d '\r' <"$program_files/Kestrove.sample.conf" |
      sed -e "s|^;--directory=.*|--directory=${win_logs//\\/\\\\}|" \
        -e 's/^;--pattern=\*\.log$/--pattern=*.log/' |
      sed 's/$/\r/' >"$data/applogs.conf"
    mapfile -t task_args < <(win_split "$(task_value "$program_files/Kestrove-task.xml" Arguments)")
    # run_task: the template's task once, its program's path as Wine sees it; prints the exit
    # code, standard output, and the log file's lines, ages as A.
    run_task() {
      local out code
      out=$("$wine" "$program_files/Kestrove.exe" "${task_args[@]}" </dev/null 2>&1) &&
        code=0 || code=$?
      echo "$code$out"
      tr -d '\r' <"$data/applogs.log" 2>/dev/null |
        sed -e 's/(age=[0-9.]*)/(age=A)/' -e 's/age [0-9.]*/age A/'
    }
    lines=$(run_task)
    if [[ $lines == 0$'\n'* ]] && grep -q 'faked deleting (age=A): .*MyApp-50.log' <<<"$lines" &&
      grep -q 'skipped' <<<"$lines" && [ "$(files "$logs" | wc -l)" -eq 8 ]; then
      ok "MSI: the template's task on a copy of the sample logs each file at -v=2, deletes nothing"
    else
      fail "MSI: the template's task on a copy of the sample:"
      sed 's/^/      /' <<<"$lines" >&2
    fi
    # A run that finds nothing to delete still leaves a line, so that the log shows the task ran.
    rm -f "$logs"/*
    before=$(wc -l <"$data/applogs.log")
    lines=$(run_task)
    code=${lines%%$'\n'*}
    check "MSI: a task run with nothing to delete exits with 0 and still writes to its log" "0 yes" \
      "$code $([ "$(wc -l <"$data/applogs.log")" -gt "$before" ] && echo yes || echo no)"
    rm -rf "$data"
    check "msiexec /x /qn: the folder and the product are gone" "0 no folder " \
      "$(run_msiexec 0 /x "$new_msi" /qn) \
$([ -e "$program_files" ] && echo folder left || echo no folder) $(installed)"

    # A package of a lower version, made by wixl from the zip's files with the same source.
    IFS=. read -r major minor patch <<<"$version"
    if [ "$patch" -gt 0 ]; then
      older=$major.$minor.$((patch - 1))
    elif [ "$minor" -gt 0 ]; then
      older=$major.$((minor - 1)).99
    else
      older=$((major - 1)).99.99
    fi
    homepage=$(sed -n 's/^KESTROVE_HOMEPAGE:STRING=//p' "$windows_dir/CMakeCache.txt")
    old_msi=$work/Kestrove-$older-win64.msi
    (cd "$win" && /usr/bin/wixl -a x64 -D "Version=$older" -D "HomePage=$homepage" -o "$old_msi" \
      "$source_dir/packaging/windows/Kestrove.wxs")

    # The administrator's Kestrove.conf is there before the first install (left from the zip),
    # and edited between install and upgrade.
    mkdir -p "$program_files"
    printf -- '--verbose=2\r\n' >"$program_files/Kestrove.conf"
    conf_sum() { md5sum <"$program_files/Kestrove.conf" | cut -d ' ' -f 1; }
    before=$(conf_sum)
    check "msiexec /i of version $older beside an existing Kestrove.conf keeps it" \
      "0 $before Kestrove $older" \
      "$(run_msiexec 0 /i "$(win_path "$old_msi")" /qn) $(conf_sum) $(installed)"
    printf -- '--keep=3\r\n' >>"$program_files/Kestrove.conf"
    before=$(conf_sum)
    check "upgrade to $version: the older product replaced, the edited Kestrove.conf kept" \
      "0 $before
$(printf '%s\nKestrove.conf\n' "$package_files" | LC_ALL=C sort)
Kestrove $version
Kestrove $version" "$(run_msiexec 0 /i "$new_msi" /qn) $(conf_sum)
$(files "$program_files")
$(installed)
$(installed_version)"
    # Refused by the package's launch condition: error 1603, of which Wine passes on 67.
    check "a downgrade to $older is refused and changes nothing" \
      "67 $before Kestrove $version" \
      "$(run_msiexec 67 /i "$(win_path "$old_msi")" /qn) $(conf_sum) $(installed)"
    check "msiexec /x /qn: the program's files and the product gone, Kestrove.conf kept" \
      "0
Kestrove.conf
$before" "$(run_msiexec 0 /x "$new_msi" /qn)
$(files "$program_files")
$(conf_sum)$(installed)"

    "$source_dir/scripts/wine-prefix.sh" stop "$wine_prefix"
    "$source_dir/scripts/wine-prefix.sh" gone "$wine_prefix" &&
      ok "Wine stopped, nothing of it left" || fail "Wine left a server or its directory"
    rm -rf "$wine_prefix"
  else
    fail "no Windows Installer package $(basename "$msi")"
  fi
else
  fail "no zip $(basename "$zip")"
fi

if [ $failures -ne 0 ]; then
  echo "check-packages.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-packages.sh: all package checks passed"

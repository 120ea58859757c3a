#!/usr/bin/env bash
# Builds the program (native Release, the program alone, showing the build's progress) and runs a
# cleanup on a generated sample directory of aged log files: first in fake mode, then for real,
# and shows what is left. In the sample the keep count decides: two files old enough to go stay,
# because deleting them would leave fewer than the keep count. The files no pattern matches and
# the excluded one are shown beside the fake run.
#
# Needs only the packages that build the program, `scripts/install-deps.sh demo` (not the whole
# development set of scripts/test.sh): run as root, it installs the missing ones; run as another
# user, it names them and exits with 1.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

if ! scripts/install-deps.sh demo; then
  echo "demo.sh: packages are missing (listed above). Install them, or run" \
    "scripts/install-deps.sh demo as root, then run demo.sh again." >&2
  exit 1
fi

echo "== building the program: cmake --preset release && cmake --build --preset release --target kestrove"
cmake --preset release
cmake --build --preset release --target kestrove
kestrove=$PWD/build/release/src/tool/kestrove

sample=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-demo-XXXXXX")
trap 'rm -rf "$sample" || true' EXIT
# An application's logs: the three youngest plain, the older ones compressed. Beside them the log
# being written (excluded by name, though it is the oldest match) and two files no pattern names.
age_days=7
keep=5
for day in 1 2 3; do
  touch -d "-$day days -2 hours" "$sample/app-$(date -d "-$day days" +%Y%m%d).log"
done
for day in 10 15 20 40; do
  touch -d "-$day days -2 hours" "$sample/app-$(date -d "-$day days" +%Y%m%d).log.gz"
done
touch -d "-60 days" "$sample/current.log"
touch -d "-90 days" "$sample/notes.txt" "$sample/settings.ini"
before=$(ls "$sample")
options=("-D=$sample" "-p=*.log" "-p=*.log.gz" "-x=current.log" "-a=$age_days" "-k=$keep" -t=)

echo
echo "== the sample directory $sample, oldest first"
ls -lrt --time-style=+%Y-%m-%d "$sample" | tail -n +2
echo
echo "The task: delete the *.log and *.log.gz files older than $age_days days, but always keep the"
echo "$keep youngest of them, and never current.log."

run() {
  local code
  echo
  echo "== kestrove $*"
  "$kestrove" "$@" && code=0 || code=$?
  echo "(exit code $code)"
}

run "${options[@]}" -v=2 --fake
fake_deleted=$("$kestrove" "${options[@]}" -v=1 --fake | sed -n 's|^faked deleting (age=[0-9.]*): .*/||p')
# The files kept only by the keep count: old enough to go, yet skipped "to keep".
kept_by_count=$("$kestrove" "${options[@]}" -v=2 --fake |
  sed -n 's|^skipped (to keep [0-9]*, age \([0-9.]*\)): .*/|\1 |p' |
  awk -v days=$age_days '$1 > days { printf "%s%s (%s days)", n++ ? ", " : "", $2, $1 }')

# Beside the fake run: what it did not list, and why.
echo
echo "Beside that output:"
unmatched=()
for file in "$sample"/*; do
  name=${file##*/}
  [[ $name == *.log || $name == *.log.gz ]] || unmatched+=("$name")
done
list=$(printf '%s, ' "${unmatched[@]}")
echo "- no pattern matches ${list%, }: Kestrove does not look at them."
echo "- current.log matches *.log and is the oldest match, but -x=current.log leaves it out; at"
echo "  -v=3 Kestrove says so:"
"$kestrove" "${options[@]}" -v=3 --fake | grep 'exclude list' | sed 's/^/    /'
echo "- the keep count decides: $kept_by_count"
echo "  are older than $age_days days as well, but deleting them would leave fewer than $keep"
echo "  matching files, so they stay."

run "${options[@]}" -v=2

echo
echo "== left in $sample"
ls -lrt --time-style=+%Y-%m-%d "$sample" | tail -n +2
# What is left is what was there before, but for the files the fake run listed.
if [ "$(ls "$sample")" == "$(grep -v -x -F "$fake_deleted" <<<"$before")" ]; then
  echo "The real run deleted exactly the files the fake run listed: $(echo $fake_deleted)."
else
  echo "demo.sh: the real run did not delete exactly the files the fake run listed" >&2
  exit 1
fi
echo "demo.sh: done in $((SECONDS - start)) s"

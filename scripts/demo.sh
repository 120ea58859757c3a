#!/usr/bin/env bash
# Builds Kestrove (native Release) and runs a real cleanup on a generated sample directory of aged
# log files: first in fake mode, then for real, and shows what is left.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
kestrove=$PWD/build/release/src/tool/kestrove

sample=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-demo-XXXXXX")
trap 'rm -rf "$sample" || true' EXIT
# Twelve days of application logs and their compressed archives, one per day, plus a file the
# patterns do not name and one that is excluded by name.
for day in $(seq 0 11); do
  stamp=$(date -d "-$day days -2 hours" +%Y%m%d)
  touch -d "-$day days -2 hours" "$sample/app-$stamp.log"
  touch -d "-$day days -1 hours" "$sample/app-$stamp.log.bz2"
done
touch -d "-40 days" "$sample/notes.txt" "$sample/keep-me.log"

echo "== sample directory: $sample"
ls -l --time-style=+%Y-%m-%d "$sample" | tail -n +2

run() {
  echo
  echo "== kestrove $*"
  set +e
  "$kestrove" "$@"
  echo "(exit code $?)"
  set -e
}

# Delete logs older than 7 days, keep at least the 5 youngest, never touch keep-me.log.
run "-D=$sample" -p=*.log -p=*.log.bz2 -a=7 -k=5 -x=keep-me.log -v=2 --fake
run "-D=$sample" -p=*.log -p=*.log.bz2 -a=7 -k=5 -x=keep-me.log -v=2

echo
echo "== left in $sample"
ls -l --time-style=+%Y-%m-%d "$sample" | tail -n +2

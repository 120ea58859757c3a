#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS seconds each, one after the other (one process, no
# forks), starting from its seed corpus in fuzz/corpus/<target>/. The seeds are never changed:
# new inputs go to a working corpus under the output directory. A crash, leak, timeout or
# sanitizer report makes the script fail; its input is kept there as an artifact.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#   FUZZ_BUILD_DIR  build tree of the fuzz preset (default build/fuzz)
#   FUZZ_OUT        working corpora, logs and artifacts (default $FUZZ_BUILD_DIR/fuzz-out)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
build=${FUZZ_BUILD_DIR:-build/fuzz}
out=${FUZZ_OUT:-$build/fuzz-out}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_command_line fuzz_conf_file fuzz_support)

status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/$t
  if [ ! -x "$bin" ]; then
    echo "fuzz.sh: $bin is missing; build the fuzz preset first" >&2
    status=1
    continue
  fi
  mkdir -p "$out/$t/corpus" "$out/$t/artifacts"
  log=$out/$t/fuzz.log
  echo "fuzz.sh: $t for ${seconds}s"
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$out/$t/artifacts/" \
      "$out/$t/corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
    # The last status line carries the executions, coverage (cov) and features (ft).
    grep -E '^#[0-9]+' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  else
    status=1
    echo "fuzz.sh: $t FAILED; see $log and $out/$t/artifacts/" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -n 20 >&2 || true
  fi
done
exit $status

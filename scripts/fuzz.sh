#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset (`cmake --workflow --preset fuzz`), one after the
# other (one process each, no forks), each starting from its seed corpus fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh SECONDS [TARGET...]  a random campaign of SECONDS seconds per target
#   scripts/fuzz.sh --ci [TARGET...]     what CI runs, bounded by counts, never by time: every
#                                        seed once, then a campaign with a fixed seed and a fixed
#                                        number of runs from an emptied working corpus
#   FUZZ_BUILD_DIR  build tree of the fuzz preset (default build/fuzz)
#   FUZZ_OUT        working corpora, logs and artifacts (default $FUZZ_BUILD_DIR/fuzz-out)
#   FUZZ_CI_SEED    seed of the CI campaign (default 1)
#   FUZZ_CI_RUNS    runs per target of the CI campaign (default 40000)
#
# The seeds are never changed: new inputs go to a working corpus under the output directory. A
# crash, leak, timeout or sanitizer report makes the script fail; its input is kept there as an
# artifact. The targets run without address-space randomisation, so that addresses the fuzzer
# sees in comparisons are the same in every run, and with TMPDIR pointing to a private directory
# that is removed afterwards (the harnesses make their scratch directories there).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 SECONDS [TARGET...] | $0 --ci [TARGET...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
if [ "$1" == --ci ]; then
  mode=ci
elif [[ $1 =~ ^[0-9]+$ ]]; then
  mode=campaign
  seconds=$1
else
  usage
fi
shift
build=${FUZZ_BUILD_DIR:-build/fuzz}
out=${FUZZ_OUT:-$build/fuzz-out}
seed=${FUZZ_CI_SEED:-1}
runs=${FUZZ_CI_RUNS:-40000}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_command_line fuzz_conf_file fuzz_support)

# The private temporary directories never outlive the script, whatever ends it.
trap 'rm -rf "$out"/*/tmp 2>/dev/null || true' EXIT

# fuzz TARGET LOG ARGUMENTS...: runs TARGET with the common options and ARGUMENTS, its output in
# LOG. Fails when the fuzzer reports anything.
fuzz() {
  local target=$1 log=$2 status=0
  shift 2
  local tmp=$out/$target/tmp
  rm -rf "$tmp"
  mkdir -p "$tmp" "$out/$target/artifacts"
  TMPDIR=$tmp /usr/bin/setarch -R "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/$target/artifacts/" "$@" \
    >"$log" 2>&1 || status=$?
  rm -rf "$tmp"
  return $status
}

# report TARGET LOG OK: on success the last status line (executions, coverage cov, features ft),
# else the fuzzer's findings.
report() {
  if [ "$3" -eq 0 ]; then
    grep -E '^#[0-9]+' "$2" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$2" || true
  else
    echo "fuzz.sh: $1 FAILED; see $2 and $out/$1/artifacts/" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$2" | head -n 20 >&2 || true
  fi
}

status=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$t" ]; then
    echo "fuzz.sh: $build/fuzz/$t is missing; build the fuzz preset first" >&2
    status=1
    continue
  fi
  mkdir -p "$out/$t"
  if [ $mode == ci ]; then
    echo "fuzz.sh: $t replays its seeds"
    ok=0
    fuzz "$t" "$out/$t/replay.log" -runs=0 "fuzz/corpus/$t" || ok=$?
    report "$t" "$out/$t/replay.log" $ok
    [ $ok -eq 0 ] || status=1

    echo "fuzz.sh: $t with seed $seed for $runs runs"
    rm -rf "$out/$t/ci-corpus"
    mkdir -p "$out/$t/ci-corpus"
    ok=0
    fuzz "$t" "$out/$t/ci.log" -seed="$seed" -runs="$runs" "$out/$t/ci-corpus" "fuzz/corpus/$t" ||
      ok=$?
    report "$t" "$out/$t/ci.log" $ok
    [ $ok -eq 0 ] || status=1
  else
    echo "fuzz.sh: $t for ${seconds}s"
    mkdir -p "$out/$t/corpus"
    ok=0
    fuzz "$t" "$out/$t/fuzz.log" -max_total_time="$seconds" "$out/$t/corpus" "fuzz/corpus/$t" ||
      ok=$?
    report "$t" "$out/$t/fuzz.log" $ok
    [ $ok -eq 0 ] || status=1
  fi
done
exit $status

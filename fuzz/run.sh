#!/usr/bin/env bash
# Runs each fuzz target for a bounded time under ASan/UBSan; any finding fails the run.
# Usage: fuzz/run.sh <build-dir> <seconds>
set -euo pipefail
build=$(cd "${1:?usage: fuzz/run.sh <build-dir> <seconds>}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in json_text; do
  corpus="$work/$target"
  mkdir -p "$corpus" "$build/fuzz/artifacts"
  cp "$here/corpus/$target/"* "$corpus/"
  echo "fuzz_$target: ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=1 -dict="$here/$target.dict" -artifact_prefix="$build/fuzz/artifacts/" \
      "$corpus" >"$work/$target.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/$target.log"
    echo "fuzz_$target: finding (exit $status); reproducer in $build/fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$work/$target.log" || true
done

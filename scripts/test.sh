#!/usr/bin/env bash
# Builds and runs every test: the fuzz target for a bounded time, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the whole suite (ctest prints the summary),
# then the Windows build (mingw-w64) and its tests under Wine. Every stage runs even when one
# before it failed; the end shows one line per stage, and the status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh || exit 1
jobs=$(nproc)
fuzz_seconds=${TANDREL_FUZZ_SECONDS:-60}

fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTANDREL_FUZZ=ON -DTANDREL_TESTS=OFF -DTANDREL_GTK=OFF -DTANDREL_WERROR=ON >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_json_text
  bash fuzz/run.sh build-fuzz "$fuzz_seconds"
}

asan_unit_tests() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=ON -DTANDREL_GTK=OFF \
    -DTANDREL_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    bash scripts/test-env.sh ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e
}

all_tests() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDREL_WERROR=ON -DTANDREL_BENCH=ON \
    >/dev/null
  cmake --build build -j "$jobs"
  bash scripts/test-env.sh ctest --test-dir build --output-on-failure -j "$jobs"
}

windows() {
  # Optimised without debug information: that alone makes the cross-build about a third faster.
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTANDREL_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
  cmake --build build-win -j "$jobs"
  bash scripts/test-env.sh bash scripts/wine-env.sh ctest --test-dir build-win \
    --output-on-failure -j "$jobs"
}

results=()
failed=0
# A stage ends at its first failing command (a failed build included) and fails alone.
stage() {
  local name=$1 start=$SECONDS rc
  shift
  echo "== $name"
  (
    set -e
    "$@"
  )
  rc=$?
  local verdict=PASS
  if [ "$rc" -ne 0 ]; then
    verdict=FAIL
    failed=1
  fi
  results+=("$(printf '%s  %-60s %6ss' "$verdict" "$name" $((SECONDS - start)))")
}

stage "fuzz (clang, libFuzzer, ASan/UBSan, ${fuzz_seconds}s per target)" fuzz
stage "unit tests under ASan/UBSan" asan_unit_tests
stage "all tests" all_tests
stage "Windows build (mingw-w64) and its tests under Wine" windows

echo "== stages"
printf '%s\n' "${results[@]}"
exit "$failed"

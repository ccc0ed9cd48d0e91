#!/usr/bin/env bash
# Builds and runs every test: the fuzz target for a bounded time, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the whole suite (ctest prints the summary),
# then the Windows build (mingw-w64) and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc)
fuzz_seconds=${TANDREL_FUZZ_SECONDS:-60}

echo "== fuzz (clang, libFuzzer, ASan/UBSan, ${fuzz_seconds}s per target)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTANDREL_FUZZ=ON -DTANDREL_TESTS=OFF -DTANDREL_GTK=OFF -DTANDREL_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_json_text
bash fuzz/run.sh build-fuzz "$fuzz_seconds"

echo "== unit tests under ASan/UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=ON -DTANDREL_GTK=OFF \
  -DTANDREL_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/test-env.sh ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e

echo "== all tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDREL_WERROR=ON -DTANDREL_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
bash scripts/test-env.sh ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Windows build (mingw-w64) and its tests under Wine"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTANDREL_WERROR=ON >/dev/null
cmake --build build-win -j "$jobs"
bash scripts/test-env.sh bash scripts/wine-env.sh ctest --test-dir build-win --output-on-failure -j "$jobs"

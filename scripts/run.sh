#!/usr/bin/env bash
# Builds the host and runs it. Without a display it runs under Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tandrel
if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY: running tandrel under Xvfb" >&2
  exec xvfb-run -a ./build/tandrel
fi
exec ./build/tandrel

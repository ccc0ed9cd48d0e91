#!/usr/bin/env bash
# Runs hotkey_press.exe under Wine, focuses its window and types its hot key with xdotool.
# Usage: hotkey_press.sh WINE EXE   (inside an X session: scripts/test-env.sh)
set -euo pipefail
wine=$1
exe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/out"
"$wine" "$exe" >"$dir/out" &
pid=$!
exec 3<"$dir/out"
line=
read -r -t 150 line <&3 || true  # 60,000 registrations come first
line=${line%$'\r'}  # the C runtime writes text mode
if [ "$line" != "ready" ]; then
  echo "hotkey_press: no ready line (got '${line:-}')" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
# Wine hands WM_HOTKEY over only while one of its windows has the X focus.
xdotool search --sync --name 'tandrel hot-key test' windowfocus --sync
xdotool key ctrl+alt+k
wait "$pid"

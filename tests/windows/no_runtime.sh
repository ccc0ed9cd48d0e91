#!/usr/bin/env bash
# Starts tandrel.exe in a Wine prefix without the WebView2 runtime: it must show why in a
# message box, and once that is closed, print the reason and end with status 101.
# Usage: no_runtime.sh WINE EXE   (inside an X session: scripts/test-env.sh)
set -uo pipefail
wine=$1
exe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The prefix is shared with the shell tests, whose stand-in runtime may still be recorded where
# the updater records the real one: take it out, so the prefix is as a fresh one.
"$wine" reg delete \
  'HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v EBWebView /f >/dev/null 2>&1 || true

"$wine" "$exe" >/dev/null 2>"$dir/err" &
pid=$!

# The box blocks start-up until someone answers it; answer it as a user would. A key that
# arrives while the box is still being set up can be lost, so answer again until it is gone.
# Wine starts slowly on a loaded machine: the bound is time, within the test's own timeout.
seen=
until=$((SECONDS + 100))
while [ "$SECONDS" -lt "$until" ]; do
  kill -0 "$pid" 2>/dev/null || break
  box=$(xdotool search --onlyvisible --name '^Tandrel$' 2>/dev/null | head -n 1)
  if [ -n "$box" ]; then
    seen=1
    timeout 5 xdotool windowfocus --sync "$box" key Return 2>/dev/null
  fi
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "no_runtime: still running (message box seen: ${seen:-no})" >&2
  kill "$pid" 2>/dev/null
  wait "$pid"
  cat "$dir/err" >&2
  exit 1
fi
if [ -z "$seen" ]; then
  echo "no_runtime: it ended without showing a message box" >&2
  cat "$dir/err" >&2
  exit 1
fi

wait "$pid"
status=$?
err=$(tr -d '\r' <"$dir/err")
printf '%s\n' "$err"
want="Failed to setup app: the WebView2 runtime is missing: no installation of the Microsoft Edge WebView2 Runtime was found"
if [ "$status" -ne 101 ]; then
  echo "no_runtime: exit status $status, want 101" >&2
  exit 1
fi
if [[ "$err" != *"$want"* ]]; then
  echo "no_runtime: standard error lacks: $want" >&2
  exit 1
fi

#!/usr/bin/env bash
# Runs a command with a throwaway 64-bit Wine prefix: a temporary WINEPREFIX, made ready by
# wineboot, with a persistent wineserver. Both are started detached (own session, no inherited
# streams): Wine's helper processes would otherwise hold the first test's output pipe open and
# keep ctest waiting on it. Everything is stopped and removed on the way out.
set -euo pipefail

tmp=$(mktemp -d /tmp/tandrel-wine.XXXXXX)
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs; nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Debian's loader for 64-bit programs; Wine starts child processes through it as well.
if [ -x /usr/lib/wine/wine64 ]; then
  export WINELOADER=/usr/lib/wine/wine64
else
  export WINELOADER=$(command -v wine64 || command -v wine)
fi
# Tells the credential tests that this prefix's Credential Manager is a throwaway one.
export TANDREL_TEST_WINEPREFIX="$WINEPREFIX"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # A folder that will not go is reported, and does not turn the command's result into a failure.
  rm -rf "$tmp" || echo "wine-env: could not remove $tmp" >&2
}
trap cleanup EXIT
trap "exit 130" INT TERM

mkdir -p "$WINEPREFIX"
setsid wineserver -p </dev/null >/dev/null 2>&1
if ! setsid -w "$WINELOADER" wineboot -i </dev/null >"$tmp/wineboot.log" 2>&1; then
  echo "wine-env: wineboot failed:" >&2
  cat "$tmp/wineboot.log" >&2
  exit 1
fi

set +e
"$@"
status=$?
set -e
exit $status

#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: a private session bus with an unlocked
# Secret Service (gnome-keyring), an Xvfb display and XDG folders in a temporary directory.
# Everything started here is stopped on the way out.
set -euo pipefail

if [ -z "${TANDREL_IN_SESSION:-}" ]; then
  export TANDREL_IN_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

tmp=$(mktemp -d /tmp/tandrel-test.XXXXXX)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
# Test servers live on loopback: never send them through a proxy.
export NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}" no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# The keyring daemon reads the (throwaway) login password on standard input.
echo -n "tandrel-test" | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$tmp/keyring.log" 2>&1 &
pids+=($!)
timeout 20 gdbus wait --session org.freedesktop.secrets

# A display for the shell's tests.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

set +e
"$@"
status=$?
set -e
exit $status

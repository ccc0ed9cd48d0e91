#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: a private session bus with an unlocked
# Secret Service (gnome-keyring), an Xvfb display and XDG folders in a temporary directory.
# Everything started here is stopped on the way out.
set -euo pipefail

# A marker argument rather than an inherited variable: a nested call gets a session of its own.
# The bus starts without a display: a keyring prompt (to unlock, say) fails at once instead of
# waiting on a window nobody will answer.
if [ "${1:-}" != "--in-session" ]; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY dbus-run-session -- bash "$0" --in-session "$@"
fi
shift
# --no-login-keyring: the Secret Service runs, but no keyring was ever made for this session
# (stores fail), as on a desktop whose user never set one up.
login_keyring=1
if [ "${1:-}" = "--no-login-keyring" ]; then
  login_keyring=""
  shift
fi

tmp=$(mktemp -d /tmp/tandrel-test.XXXXXX)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
# Test servers live on loopback: never send them through a proxy.
export NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}" no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Never reach a keyring daemon of the surrounding desktop.
unset GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  # A folder that will not go is reported, and does not turn the command's result into a failure.
  rm -rf "$tmp" || echo "test-env: could not remove $tmp" >&2
}
trap cleanup EXIT

keyring_failed() {
  echo "test-env: $1; keyring daemon log:" >&2
  cat "$tmp/keyring.log" >&2 || true
  exit 1
}

secrets_call() {
  gdbus call --session -d org.freedesktop.secrets "$@" 2>/dev/null
}

# The keyring daemon reads the (throwaway) login password on standard input; --unlock creates
# the login keyring that the default collection points to.
if [ -n "$login_keyring" ]; then
  echo -n "tandrel-test" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$tmp/keyring.log" 2>&1 &
else
  gnome-keyring-daemon --foreground --components=secrets </dev/null >"$tmp/keyring.log" 2>&1 &
fi
keyring_pid=$!
pids+=("$keyring_pid")
timeout 120 gdbus wait --session org.freedesktop.secrets ||
  keyring_failed "the Secret Service did not appear on the session bus"

# Stores fail until the default collection exists and is unlocked: wait for both (a loaded
# machine takes its time).
login_keyring_ready() {
  local path
  local until=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$until" ]; do
    kill -0 "$keyring_pid" 2>/dev/null || keyring_failed "the keyring daemon exited"
    path=$(secrets_call -o /org/freedesktop/secrets -m org.freedesktop.Secret.Service.ReadAlias \
      default | sed -n "s/^(objectpath '\(.*\)',)$/\1/p") || true
    if [ -n "$path" ] && [ "$path" != "/" ] &&
      secrets_call -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.freedesktop.Secret.Collection Locked | grep -q false; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
if [ -n "$login_keyring" ]; then
  login_keyring_ready || keyring_failed "no unlocked default collection"
fi
# Tells the credential-store tests that this bus's keyring is a throwaway one.
export TANDREL_TEST_KEYRING="$DBUS_SESSION_BUS_ADDRESS"

# A display for the shell's tests. Xvfb picks a free display number itself and writes it once it
# takes connections: sessions started at the same time never race for one number. Its standard
# output stays open here; a write into a closed pipe would end it.
exec {display_fd}< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>"$tmp/xvfb.log")
pids+=($!)
display=""
read -r -t 120 -u "$display_fd" display || true
if [ -z "$display" ]; then
  echo "test-env: Xvfb did not start; its log:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

set +e
"$@"
status=$?
set -e
exit $status

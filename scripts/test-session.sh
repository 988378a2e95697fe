#!/usr/bin/env bash
# Runs a command (the tests) inside the private session bus of scripts/test.sh, with a fresh
# gnome-keyring-daemon on it, unlocked, in a throw-away home of its own.
set -euo pipefail

keyring_home="$(mktemp -d "${TMPDIR:-/tmp}/cardwell-keyring-XXXXXX")"
keyring_pid=""
cleanup() {
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
  fi
  rm -rf "$keyring_home"
}
trap cleanup EXIT
mkdir -m 700 "$keyring_home/run"

# The password only unlocks this throw-away keyring; it is random and never printed.
password="$(head -c 24 /dev/urandom | base64)"
env HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data" XDG_CONFIG_HOME="$keyring_home/config" \
  XDG_RUNTIME_DIR="$keyring_home/run" \
  gnome-keyring-daemon --foreground --unlock --components=secrets <<<"$password" >/dev/null 2>&1 &
keyring_pid=$!
unset password

for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
    break
  fi
  if ! kill -0 "$keyring_pid" 2>/dev/null; then
    echo "test-session: gnome-keyring-daemon did not start" >&2
    exit 1
  fi
  sleep 0.1
done

export CARDWELL_TEST_SESSION=1
status=0
"$@" || status=$?
exit "$status"

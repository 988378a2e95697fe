#!/usr/bin/env bash
# with-desktop.sh WIDTHxHEIGHT COMMAND...: runs COMMAND on a desktop of its own, an Xvfb screen of
# that size with the openbox window manager, which draws title bars and places windows as a
# user's desktop does. Both start before the command, each said ready by itself (no waiting on
# the clock), and stop after it; they keep their files in a throw-away home. A signal that asks
# this script to stop is passed on to the command.
set -euo pipefail
size="$1"
shift
work="$(mktemp -d "${TMPDIR:-/tmp}/cardwell-desktop-XXXXXX")"
server=""
manager=""
cleanup() {
  for pid in $manager $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number once it takes connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
if ! read -r -t 120 number <"$work/display"; then
  echo "with-desktop: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

# openbox runs its startup command once it manages the screen.
mkfifo "$work/managing"
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  openbox --sm-disable --startup "sh -c 'echo managing > \"$work/managing\"'" >"$work/openbox.log" 2>&1 &
manager=$!
if ! read -r -t 120 _ <"$work/managing"; then
  echo "with-desktop: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

export CARDWELL_TEST_DESKTOP=1
# The command runs beside this script, so that a signal asking this script to stop reaches it
# and the desktop is taken down after it.
set +e
"$@" &
command=$!
trap 'kill -TERM "$command" 2>/dev/null' TERM INT HUP
while true; do
  wait "$command"
  status=$?
  kill -0 "$command" 2>/dev/null || break
done
exit "$status"

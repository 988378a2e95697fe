#!/usr/bin/env bash
# Builds Cardwell with every test and runs them all. Warnings are errors here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" test
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCARDWELL_WERROR=ON >/dev/null
cmake --build "$build"
# The tests get a private session bus of their own, where nothing starts on demand, and a
# throw-away unlocked keyring on it; nothing reaches the user's session.
# The tests labelled slow (every kill point of the restores, of which each run takes a third)
# are left to `ctest -L slow`.
cd "$build"
exec dbus-run-session --config-file="$root/tests/session-bus.conf" -- \
  "$root/scripts/test-session.sh" ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE slow

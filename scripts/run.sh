#!/usr/bin/env bash
# Builds Cardwell and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDWELL_TESTS=OFF -DCARDWELL_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target cardwell all
exec "$root/build-release/bin/cardwell" "$@"

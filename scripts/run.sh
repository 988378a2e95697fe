#!/usr/bin/env bash
# Builds Cardwell and starts it, saying what it does at each stage.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
echo "run: checking the packages that building and running need"
"$root/scripts/setup.sh"
echo "run: configuring the release build in build-release"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDWELL_TESTS=OFF -DCARDWELL_BENCH=OFF >/dev/null
echo "run: building (the first build takes several minutes)"
cmake --build "$root/build-release" --target cardwell all
echo "run: starting build-release/bin/cardwell"
exec "$root/build-release/bin/cardwell" "$@"

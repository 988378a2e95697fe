#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one: scripts/fuzz.sh fuzz_PropertyList [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
CARDWELL_FUZZ=1 "$root/scripts/setup.sh"
target="${1:?name of a fuzz target}"
seconds="${2:-600}"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCARDWELL_FUZZ=ON -DCARDWELL_TESTS=OFF -DCARDWELL_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target"
corpus="$build/corpus-$target"
mkdir -p "$corpus"
seeds="$root/fuzz/seeds/$target"
exec "$build/bin/$target" -max_total_time="$seconds" "$corpus" $([ -d "$seeds" ] && echo "$seeds")

#!/usr/bin/env bash
# Benchmarks of the import: the archive check and append against archives of 10,000 to 1,000,000
# records, the one-pass-per-key reference, the stage chain on 2,000 and 100,000 lines, and peak
# memory; prints one table with each case's ratio to its floor and target (see bench/README.md).
#
#   ./scripts/bench.sh [--quick] [--runs N]     build folder: build-bench (or $BENCH_BUILD)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD:-$here/build-bench}"
"$here/scripts/setup.sh"
missing=()
for package in hyperfine time python3; do dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package"); done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_FAULT_INJECTION=OFF >/dev/null
cmake --build "$build" --target kestul kestul_bench >/dev/null
exec python3 "$here/bench/run_bench.py" --build "$build" --work "$build/bench-work" "$@"

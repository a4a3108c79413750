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
"$here/scripts/install-missing.sh" hyperfine time python3
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_FAULT_INJECTION=OFF >/dev/null
cmake --build "$build" --target kestul kestul_bench >/dev/null
exec python3 "$here/bench/run_bench.py" --build "$build" --work "$build/bench-work" "$@"

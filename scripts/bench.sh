#!/usr/bin/env bash
# Benchmarks of the import (see bench/README.md): the whole import of 2,000 cuts against archives of
# 10,000 to 1,000,000 records on all cores, two and one, cold; the fixed cost; the check alone at each
# instruction-set level; the stage chain on 100,000 lines of two export shapes; 100,000 cuts against
# 10,000,000 records. Paired, interleaved rounds; prints one table with each case's ratios to its floor.
#
#   ./scripts/bench.sh [--rounds N] [--only archive|smaller|cold|chain|large]... [--compare BUILD]
#   build folder: build-bench (or $BENCH_BUILD)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD:-$here/build-bench}"
"$here/scripts/setup.sh"
"$here/scripts/install-missing.sh" python3 util-linux strace
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_FAULT_INJECTION=OFF -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" --target kestul kestul_bench bench_spawn >/dev/null
exec python3 "$here/bench/run_bench.py" --build "$build" --work "$build/bench-work" "$@"

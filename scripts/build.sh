#!/usr/bin/env bash
# Builds the programs and the tools into build/ (or the folder given), as a Release build: what
# `cmake --install` then lays out (stripped) is what a workshop runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build}"
shift || true
# The release programs never take faults from the environment; scripts/test.sh turns that on for its builds.
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_FAULT_INJECTION=OFF "$@" >/dev/null
cmake --build "$out"

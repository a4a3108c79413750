#!/usr/bin/env bash
# The quick loop while changing the code: builds into build-quick/ (a Release build, as build.sh makes,
# without the fault layer, the sanitizers, the Windows build or the fuzz targets) and runs the tests
# of that build, about a minute once the first build is done. ./scripts/test.sh runs everything.
#
#   ./scripts/quick.sh             # every test of the build
#   ./scripts/quick.sh -R Archive  # arguments go to ctest
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build-quick"
ctest --test-dir "$here/build-quick" --output-on-failure -j "$(nproc)" "$@"

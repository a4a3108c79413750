#!/usr/bin/env bash
# Runs every test: a normal build, then a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
# DOSBox, headless, runs the tests' tiny MS-DOS programs as the import runs the suite's own.
"$here/scripts/install-missing.sh" dosbox
jobs="$(nproc)"

# The fuzz targets, 20 s each from the checked-in seeds, under AddressSanitizer and UBSan (clang,
# which setup.sh installs).
if command -v clang++ >/dev/null 2>&1; then "$here/scripts/fuzz.sh" 20; fi

"$here/scripts/build.sh" "$here/build-test" -DSUITE_FAULT_INJECTION=ON
ctest --test-dir "$here/build-test" --output-on-failure -j "$jobs"

# Processors older than this one (no AVX2, no POPCNT), emulated by qemu-user: the classifier's tests and a
# whole import, whose files must be those of the native run.
"$here/scripts/test-older-processor.sh" "$here/build-test"

# The package: made here always; installed, tried and removed with dpkg where this runs as root (as CI
# does, on a fresh Debian machine).
deb="$("$here/scripts/package.sh" | grep '\.deb$')"
if [ "$(id -u)" -eq 0 ]; then
  "$here/scripts/test-package.sh" "$deb"
else
  echo "test.sh: $deb made; installing it needs root (scripts/test-package.sh $deb)"
fi

"$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_FAULT_INJECTION=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"

# The Windows build cross-compiled with MinGW-w64, its tests under Wine, and the same import run by
# both builds with the files compared.
"$here/scripts/test-windows.sh" "$here/build-test"

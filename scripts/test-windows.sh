#!/usr/bin/env bash
# The Windows build and its tests: installs MinGW-w64 and Wine when missing, cross-builds everything
# into build-win (cmake/mingw-w64.cmake), runs the test suite under Wine, and imports the same stick
# with the POSIX build (given, or build/) and the Windows build, comparing the files they leave.
#
#   scripts/test-windows.sh [POSIX_BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
posix_build="${1:-$here/build}"
windows_build="$here/build-win"

"$here/scripts/install-missing.sh" g++-mingw-w64-x86-64 wine64 wine

# Wine runs headless in a prefix of its own beside the build; no display is needed for console
# programs, and Mono, Gecko and the desktop menu builder are not wanted.
export WINEPREFIX="$windows_build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
mkdir -p "$windows_build"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w  # the prefix is complete once the server has written it out and ended
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: Wine could not make its prefix in $WINEPREFIX: the Windows tests cannot run" >&2
  exit 1
fi
# One Wine server for the whole run, instead of one started and stopped for every test program.
"$wineserver" -p >/dev/null 2>&1 || true  # already running is fine
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

cmake -S "$here" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" >/dev/null
# The build lists each test program's tests by running it under Wine. A Wine process that does not
# end (seen now and then in a new prefix) stops the build: it is said so, and the build goes on, up to
# three times in all.
for attempt in 1 2 3; do
  if cmake --build "$windows_build"; then break; fi
  if [ "$attempt" = 3 ]; then echo "test-windows: the build failed three times" >&2; exit 1; fi
  echo "test-windows: the build stopped, most likely a test listing under Wine that did not end; once more" >&2
done

# A test that times out (a Wine process that does not end) is run once more; ctest reports it.
ctest --test-dir "$windows_build" --output-on-failure -j "$(nproc)" --timeout 300 --repeat after-timeout:2

[ -x "$posix_build/kestul" ] || "$here/scripts/build.sh" "$posix_build"
"$here/scripts/compare-windows.sh" "$posix_build" "$windows_build"

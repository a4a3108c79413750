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
# The first Wine program after the server starts also starts Wine's background services, which keep
# its standard streams for as long as the server runs: one run with all three away from any pipe,
# so that no test listing or test run afterwards waits on a stream that never closes.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

# The crash and disk-full tests need the fault layer in the programs, as in the POSIX test builds.
cmake -S "$here" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DSUITE_FAULT_INJECTION=ON >/dev/null
cmake --build "$windows_build"
# The crash and disk-full runs (FaultRuns.*) take minutes each under Wine, and beside everything else at
# full parallelism Wine has failed to start a program under the load: the rest first, then those on
# their own, two at a time. The rest runs at most eight at a time for the same reason.
jobs="$(nproc)"
if [ "$jobs" -gt 8 ]; then jobs=8; fi
# Each ctest run's log (every test's output) is kept, for the count of Wine's refused starts below.
test_log="$windows_build/Testing/Temporary/LastTest.log"
# Under load Wine has also failed to start a test program itself: the test fails at once with no line
# of output, before any code of this project ran. Such a test is run once more on its own, and named;
# a test that printed anything and failed fails the run, as does one that fails again.
run_windows_tests() {  # the log's copy, then ctest's own arguments
  local copy="$1"
  shift
  if ctest --test-dir "$windows_build" --output-on-failure --timeout 600 "$@"; then
    cp "$test_log" "$copy"
    return 0
  fi
  cp "$test_log" "$copy"
  local name unstarted=()
  while IFS= read -r name; do
    # The test's block in the log: its output ends right after the dashes that open it.
    if awk -v name="$name" '
         $0 ~ ("^[0-9]+/[0-9]+ Testing: ") && substr($0, index($0, ": ") + 2) == name { inside = 1; next }
         inside && /^Output:$/ { getline; getline; empty = ($0 == "<end of output>"); inside = 0 }
         END { exit empty ? 0 : 1 }' "$copy"; then
      unstarted+=("$name")
    else
      echo "test-windows: $name failed" >&2
      return 1
    fi
  done < <(sed 's/^[0-9]*://' "$windows_build/Testing/Temporary/LastTestsFailed.log")
  for name in "${unstarted[@]}"; do
    echo "test-windows: Wine did not start $name (no output at all): it runs once more"
    ctest --test-dir "$windows_build" --output-on-failure --timeout 600 -R "^${name//./\\.}\$" || return 1
  done
}
run_windows_tests "$windows_build/Testing/Temporary/windows-tests.log" -j "$jobs" -E '^FaultRuns\.'
run_windows_tests "$windows_build/Testing/Temporary/windows-fault-runs.log" -j 2 -R '^FaultRuns\.'

# The test runner tries a start again when Wine refuses it with its internal error (before the program
# ran); each retry is printed in the test's output, and counted here, so that a Wine that refuses more
# often is seen.
retries="$(cat "$windows_build/Testing/Temporary/windows-tests.log" "$windows_build/Testing/Temporary/windows-fault-runs.log" |
  grep -c '^runBinary: Wine refused to start' || true)"
echo "test-windows: Wine refused $retries program start(s) with its internal error; each was tried again"

# The .zip for Windows (cpack's ZIP generator): the programs, the parameter template and the README.
rm -f "$windows_build"/kestul-*.zip
(cd "$windows_build" && cpack -G ZIP >cpack.log 2>&1) || { cat "$windows_build/cpack.log" >&2; exit 1; }
zip_listing="$(python3 -m zipfile -l "$windows_build"/kestul-*.zip)"
for name in kestul.exe sorpa043.exe kestul-setup.exe plimso.exe vardo.exe galdrimo.exe pictview.exe \
            archive_csv.exe sample_export.exe sample_drawings.exe parambas.dat README.md; do
  grep -q "/$name " <<<"$zip_listing" || { echo "test-windows: the .zip lacks $name" >&2; exit 1; }
done
echo "test-windows: $(basename "$windows_build"/kestul-*.zip) holds the programs, parambas.dat and README.md"

[ -x "$posix_build/kestul" ] || "$here/scripts/build.sh" "$posix_build"
"$here/scripts/compare-windows.sh" "$posix_build" "$windows_build"

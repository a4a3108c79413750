#!/usr/bin/env bash
# Imports the same stick once with the POSIX build and once with the Windows build under Wine, and
# compares what the two leave: the cut archive alakopa.dat, the parameter file parambas.dat, the
# history 01.vel to 10.vel and the screen transcript, byte for byte. Then the Windows build once on a
# console (a pseudo-terminal, which Wine shows as one): its messages, no background sequence shown as
# text, and a Greek error line.
#
# Both installations are C:\ABC\ in path.dat and have the stick at A:\ ("diefth"). On POSIX the drives
# are mapped with DOS_DRIVE_C and DOS_DRIVE_A; on Windows C:\ABC\ is the native folder of Wine's drive
# C: and A: a drive letter of the Wine prefix, so no DOS_DRIVE_ variable is set.
#
#   scripts/compare-windows.sh POSIX_BUILD WINDOWS_BUILD   (WINEPREFIX set, wine64 on the PATH or in /usr/lib/wine)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
posix_build="$1"
windows_build="$2"
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
export WINEDEBUG=-all

work="$(mktemp -d)"
c_drive="$WINEPREFIX/drive_c"
a_drive="$WINEPREFIX/dosdevices/a:"
cleanup() {
  rm -rf "$work" "$c_drive/ABC"
  rm -f "$a_drive"
}
trap cleanup EXIT

record() {  # fields... -> one text record: "a","b" CR LF
  local line="" field
  for field in "$@"; do line+="${line:+,}\"$field\""; done
  printf '%s\r\n' "$line"
}

# An installation of the given build in $1/ABC, the programs it starts beside it.
lay_out() {
  local root="$1" build="$2" exe="$3"
  mkdir -p "$root/ABC/_dat" "$root/ABC/_tmp" "$root/ABC/_dwg" "$root/ABC/_vel"
  cp "$here/install/parambas.dat" "$root/ABC/_dat/parambas.dat"  # the stick at A:\, as installed
  cp "$build/kestul$exe" "$root/ABC/"
  cp "$build/tools/standins/plimso.exe" "$build/tools/standins/vardo.exe" "$build/tools/pictview/pictview.exe" "$root/ABC/"
}

# The exports: three, one long-named, and the first again under another name, which the import finds
# registered before. The stick gets one at a time, so that the order in which each host lists a
# folder (its own, never sorted) cannot change which comes first.
exports="$work/exports"
"$posix_build/tools/sample_export/sample_export" --count 3 --lines 25 --dir "$exports" >/dev/null
mv "$exports/OPT2.TXT" "$exports/Kitchen order 2026.txt"
cp "$exports/OPT1.TXT" "$exports/AGAIN.TXT"

# POSIX: both drives mapped.
mkdir -p "$work/posix/work" "$work/posix/c" "$work/posix/stick"
lay_out "$work/posix/c" "$posix_build" ""
record 'C:\ABC\' >"$work/posix/work/path.dat"

# Windows: C:\ABC\ native in the prefix, the stick as drive A: of the prefix.
rm -rf "$c_drive/ABC"
mkdir -p "$work/windows/work" "$work/windows/stick"
lay_out "$c_drive" "$windows_build" ".exe"
record 'C:\ABC\' >"$work/windows/work/path.dat"
rm -f "$a_drive"
ln -s "$work/windows/stick" "$a_drive"

for export in OPT1.TXT "Kitchen order 2026.txt" OPT3.TXT AGAIN.TXT; do
  cp "$exports/$export" "$work/posix/stick/"
  (cd "$work/posix/work" &&
    DOS_SCREEN=plain DOS_DELAYS=0 DOS_DRIVE_C="$work/posix/c" DOS_DRIVE_A="$work/posix/stick" \
      "$work/posix/c/ABC/kestul" >>"$work/posix/transcript" 2>&1)
  cp "$exports/$export" "$work/windows/stick/"
  (cd "$work/windows/work" &&
    env -u DOS_DRIVE_A -u DOS_DRIVE_C DOS_SCREEN=plain DOS_DELAYS=0 \
      "$wine" 'C:\ABC\kestul.exe' >>"$work/windows/transcript" 2>&1)
done

failures=0
compare() {
  local name="$1" posix="$2" windows="$3"
  if [ ! -e "$posix" ]; then
    echo "compare-windows: $name: missing in the POSIX run" >&2
    failures=$((failures + 1))
  elif cmp -s "$posix" "$windows"; then
    echo "compare-windows: $name: identical ($(wc -c <"$posix") bytes)"
  else
    echo "compare-windows: $name: DIFFERS" >&2
    diff <(od -c "$posix") <(od -c "$windows") | head -20 >&2 || true
    failures=$((failures + 1))
  fi
}
compare alakopa.dat "$work/posix/c/ABC/_dat/alakopa.dat" "$c_drive/ABC/_dat/alakopa.dat"
compare parambas.dat "$work/posix/c/ABC/_dat/parambas.dat" "$c_drive/ABC/_dat/parambas.dat"
for n in 01 02 03 04 05 06 07 08 09 10; do
  if [ -e "$work/posix/c/ABC/_vel/$n.vel" ] || [ -e "$c_drive/ABC/_vel/$n.vel" ]; then
    compare "$n.vel" "$work/posix/c/ABC/_vel/$n.vel" "$c_drive/ABC/_vel/$n.vel"
  fi
done
compare transcript "$work/posix/transcript" "$work/windows/transcript"
# The last export was refused as registered before: the check compared something real.
if ! grep -q "καταχωρηθεί ήδη" "$work/windows/transcript"; then
  echo "compare-windows: the repeated export was not refused as registered before" >&2
  failures=$((failures + 1))
fi
if [ -n "$(ls -A "$work/windows/stick")" ]; then
  echo "compare-windows: the Windows run left files on the stick: $(ls "$work/windows/stick")" >&2
  failures=$((failures + 1))
fi
# The console: the Windows import once more on a pseudo-terminal, which Wine turns into a console.
# The stick is empty now, so the run only shows its messages and fades. Then a path.dat naming a
# Greek folder without an installation: the error line must show the Greek name, not its UTF-8 bytes
# read in the console's code page.
on_console() {  # folder -> what the console showed
  (cd "$1" && env -u DOS_DRIVE_A -u DOS_DRIVE_C -u DOS_SCREEN DOS_DELAYS=0 \
    script -qec "$wine 'C:\ABC\kestul.exe'" /dev/null </dev/null 2>&1) || true
}
console="$(on_console "$work/windows/work" | tr -d '\r')"
if [[ "$console" != *" Δε βρέθηκε βελτιστοποίηση κοπών."* ]]; then
  echo "compare-windows: the console did not show its messages" >&2
  failures=$((failures + 1))
fi
# Wine's console passes a background sequence on without its closing BEL, so that it shows as text:
# the fades go through the console's colour table alone, and no sequence reaches the terminal.
for hidden in $'\e]11;' 'rgb:' $'\e]111'; do
  if [[ "$console" == *"$hidden"* ]]; then
    echo "compare-windows: the console showed the background sequence $(printf %q "$hidden")" >&2
    failures=$((failures + 1))
  fi
done
greek="$work/windows/Σχέδια"
mkdir -p "$greek"
record 'Z:'"${greek//\//\\}"'\' >"$greek/path.dat"
expected="Path not found: Z:${greek//\//\\}\\"  # the file in it that was missed comes after
if [[ "$(on_console "$greek")" != *"$expected"* ]]; then
  echo "compare-windows: the console did not show the error line $expected" >&2
  failures=$((failures + 1))
else
  echo "compare-windows: the console showed the messages, no background sequence and a Greek error line"
fi

if ((failures)); then
  echo "compare-windows: 0 passed, $failures failed" >&2
  exit 1
fi
echo "compare-windows: the POSIX and the Windows import left the same bytes"

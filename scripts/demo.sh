#!/usr/bin/env bash
# Shows the import as the operator sees it: builds everything, lays out a fresh demo installation in
# demo/ (a working folder with path.dat, the installation with its four folders, the suite's stand-in
# programs and a parameter file, and a stick holding three sample optimizations and a few drawings),
# then runs kestul on it, which ends in the stand-in main application listing the archive.
#
# DOS_SCREEN=plain ./scripts/demo.sh shows the same as plain lines.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build" >/dev/null

demo="$here/demo"
rm -rf "$demo"
mkdir -p "$demo/work" "$demo/stick"
cmake --install "$here/build" --prefix "$demo/inst" >/dev/null

# The working folder names the installation; the stick is a folder of its own. The parameters are
# those the install laid out, with the stick, PNG drawings and counters that have run a while.
printf '"%s/"\r\n' "$demo/inst" > "$demo/work/path.dat"
params="$demo/inst/_dat/parambas.dat"
"$here/scripts/set-param.sh" "$params" diefth "$demo/stick/"
"$here/scripts/set-param.sh" "$params" prokop 3
"$here/scripts/set-param.sh" "$params" kodtem 1000
"$here/scripts/set-param.sh" "$params" veltis " 041"
"$here/scripts/set-param.sh" "$params" ekdosi 4.3

"$here/build/tools/sample_export/sample_export" --seed 2026 --lines 40 --count 3 --dir "$demo/stick"
"$here/build/tools/sample_drawings/sample_drawings" --dir "$demo/stick" --count 3 --format png

cd "$demo/work"
exec "$demo/inst/kestul"

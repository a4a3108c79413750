#!/usr/bin/env bash
# The import on processors older than the build machine's: an emulated Core 2 (SSE2 and SSSE3, no POPCNT,
# no AVX) and qemu64 (the bare x86-64 baseline), with qemu-user. The classifier's, the archive's and the
# stages' tests run there, and so does the whole import against an archive big enough to be read on the
# workers; every file it leaves, its transcript and its status must be those of the same import run
# natively.
#
#   scripts/test-older-processor.sh BUILD     # a build folder holding kestul, tests/unit_tests and tools/
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: test-older-processor.sh BUILD}" && pwd)"
"$here/scripts/install-missing.sh" qemu-user
[ "$(uname -m)" = x86_64 ] || { echo "test-older-processor: not an x86-64 host, nothing to do"; exit 0; }

work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
tools="$build/tools"

# An installation with an archive of some 13,000 records (over the 4 MiB from which the archive is read
# on the workers), made by a native import, and a stick with three new exports, one of them also in the
# archive already, and two drawings.
lay() {
  local d="$1"
  mkdir -p "$d/work" "$d/stick" "$d/inst/_dat" "$d/inst/_tmp" "$d/inst/_dwg" "$d/inst/_vel"
  for p in plimso vardo galdrimo; do cp "$tools/standins/$p.exe" "$d/inst/"; done
  cp "$tools/pictview/pictview.exe" "$d/inst/"
  cp "$build/kestul" "$d/inst/kestul"
  printf '"%s/"\r\n' "$d/inst" > "$d/work/path.dat"
  printf '"diefth","%s/","stick"\r\n"prokop","3",""\r\n"kodtem","1000",""\r\n"veltis"," 041",""\r\n"arxnam","",""\r\n"ekdosi","1.1.0",""\r\n' \
    "$d/stick" > "$d/inst/_dat/parambas.dat"
  "$tools/sample_export/sample_export" --seed 11 --lines 4800 --count 3 --dir "$d/stick" >/dev/null
  (cd "$d/work" && DOS_SCREEN=plain DOS_DELAYS=0 "$d/inst/kestul" >/dev/null 2>&1)
  "$tools/sample_export/sample_export" --seed 12 --lines 60 --count 2 --dir "$d/stick" >/dev/null
  "$tools/sample_export/sample_export" --seed 11 --lines 4800 --count 1 --dir "$d/stick/again" >/dev/null
  mv "$d/stick/again/"* "$d/stick/AGAIN.TXT" && rmdir "$d/stick/again"
  "$tools/sample_drawings/sample_drawings" --dir "$d/stick" --count 2 --format png >/dev/null
  find "$d" -exec touch -h -d '2026-12-24 10:30:00' {} +
}

# Runs the import on processor `$1` (or natively) in the installation laid out, put back as it was laid
# out in the same place (its files hold their paths); leaves what it left under `$2`.
run() {
  local cpu="$1" into="$2"
  rm -rf "$work/run" && cp -a "$work/laid" "$work/run"
  local start=("$work/run/inst/kestul")
  [ "$cpu" = native ] || start=(qemu-x86_64 -cpu "$cpu" "$work/run/inst/kestul")
  (cd "$work/run/work" && DOS_SCREEN=plain DOS_DELAYS=0 "${start[@]}" > "$work/run/transcript" 2>&1; echo $? > "$work/run/status")
  # The log's lines carry their times; the lock file its holder.
  rm -f "$work/run/inst/_dat/kestul.log" "$work/run/inst/_dat/kleidoma.lck"
  mv "$work/run" "$into"
}

status=0
lay "$work/run" && mv "$work/run" "$work/laid"
run native "$work/native"
records=$(( $(grep -c '' "$work/native/inst/_dat/alakopa.dat") / 33 ))
for cpu in Conroe qemu64; do
  if ! qemu-x86_64 -cpu "$cpu" "$build/tests/unit_tests" \
      --gtest_filter='BlockLevel*:ArchiveSurvey*:ArchiveLookup*:ArchiveSession*:ArchivePool*:StageRecord*:NormaliseFields*' \
      > "$work/gtest-$cpu.log" 2>&1; then
    echo "test-older-processor: $cpu: the unit tests FAILED"; tail -30 "$work/gtest-$cpu.log"; status=1
  else
    echo "test-older-processor: $cpu: $(grep -E '^\[  PASSED  \]' "$work/gtest-$cpu.log")"
  fi
  run "$cpu" "$work/$cpu"
  if diff -r "$work/native" "$work/$cpu" > "$work/diff-$cpu.txt"; then
    echo "test-older-processor: $cpu: the import left the files of the native run (status $(cat "$work/$cpu/status"), $records archive records)"
  else
    echo "test-older-processor: $cpu: the import DIFFERS from the native run:"; head -20 "$work/diff-$cpu.txt"; status=1
  fi
done
[ "$(cat "$work/native/status")" = 0 ] || { echo "test-older-processor: the native import ended with $(cat "$work/native/status")"; status=1; }
exit $status

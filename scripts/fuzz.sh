#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs each for the given number of seconds (default 60), starting from the seed
# corpus checked in under fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/, a crash
# or hang to build-fuzz/artifacts/; any finding fails the script.
#
#   ./scripts/fuzz.sh        # 60 s per target
#   ./scripts/fuzz.sh 20     # 20 s per target, as the test command runs it
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
out="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF >/dev/null
targets=(text_reader numeric_value stage_chain stage_record archive_scan)
cmake --build "$out" --target "${targets[@]/#/fuzz_}" >/dev/null
mkdir -p "$out/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  echo "fuzz_$target: ${seconds} s"
  "$out/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$out/artifacts/$target-" "$out/corpus/$target" "$here/fuzz/corpus/$target" 2>"$out/$target.log" \
    || { tail -n 60 "$out/$target.log"; echo "fuzz_$target found a fault; the input is in $out/artifacts/" >&2; exit 1; }
  grep -E '^#[0-9]+ +DONE' "$out/$target.log" || tail -n 1 "$out/$target.log"
done

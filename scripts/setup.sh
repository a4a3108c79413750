#!/usr/bin/env bash
# Installs what building and testing need, on a Debian machine, when it is missing: clang and
# libclang-rt-dev (its libFuzzer and sanitizer runtimes, for the default clang of the release) for the
# fuzz targets.
set -euo pipefail

"$(dirname "$0")/install-missing.sh" cmake ninja-build g++ libgtest-dev libgmock-dev libstb-dev clang libclang-rt-dev

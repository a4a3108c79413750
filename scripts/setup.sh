#!/usr/bin/env bash
# Installs what building and testing need, on a Debian machine, when it is missing: clang and
# libclang-rt-dev (its libFuzzer and sanitizer runtimes, for the default clang of the release) for the
# fuzz targets; libxlsxwriter-dev for the workbook export of tools/archive_csv, and python3-openpyxl,
# with which its tests read the workbooks back.
set -euo pipefail

"$(dirname "$0")/install-missing.sh" cmake ninja-build g++ libgtest-dev libgmock-dev libstb-dev clang libclang-rt-dev \
  libxlsxwriter-dev python3-openpyxl

#!/usr/bin/env bash
# Installs what building and testing need, on a Debian machine, when it is missing: clang and
# libclang-rt-dev (its libFuzzer and sanitizer runtimes, for the default clang of the release) for the
# fuzz targets; libxlsxwriter-dev for the workbook export of tools/archive_csv, and python3-openpyxl,
# with which its tests read the workbooks back; help2man and man-db for the manual pages the build makes
# from the commands' --help and their test; dpkg-dev for the package's dependencies (scripts/package.sh).
set -euo pipefail

"$(dirname "$0")/install-missing.sh" cmake ninja-build g++ libgtest-dev libgmock-dev libstb-dev clang libclang-rt-dev \
  libxlsxwriter-dev python3-openpyxl help2man man-db dpkg-dev

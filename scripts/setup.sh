#!/usr/bin/env bash
# Installs what building and testing need, on a Debian machine, when it is missing.
set -euo pipefail

"$(dirname "$0")/install-missing.sh" cmake ninja-build g++ libgtest-dev libgmock-dev libstb-dev clang libclang-rt-14-dev

#!/usr/bin/env bash
# Installs what building and testing need, on a Debian machine, when it is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libstb-dev clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

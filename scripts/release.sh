#!/usr/bin/env bash
# Makes a release of the import program for this host, to be installed by the upgrade program:
#
#   scripts/release.sh VERSION DIR [BUILD]
#
# DIR/_tmp/      what goes into the installation's _tmp folder: the import program as this host names
#                it (kestul; Kestul.exe on Windows) and sorpathm.tmp holding VERSION
# DIR/sorpa043   the upgrade program, to be put into the working folder (the folder of path.dat) and
#                started there; it installs the release and then deletes itself
#
# The programs come from a Release build in BUILD (default build-release/), configured and built by
# scripts/build.sh with the release's version (SUITE_VERSION), so that `kestul --version` shows what
# sorpathm.tmp holds; installed stripped. BUILD is a folder for releases only: its cache keeps the last
# release's version, and a folder configured beforehand keeps its settings (a Windows one its toolchain).
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: scripts/release.sh VERSION DIR [BUILD]" >&2
  exit 2
fi
version="$1"
out="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${3:-$here/build-release}"
case "$version" in *'"'*) echo "release.sh: a version cannot hold a double quote" >&2; exit 2 ;; esac
"$here/scripts/build.sh" "$build" -DSUITE_VERSION="$version" -DSUITE_TESTS=OFF >/dev/null

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --strip --component release >/dev/null

mkdir -p "$out/_tmp"
if [ -f "$stage/kestul.exe" ]; then  # a Windows build: the program under the name the upgrade copies
  cp "$stage/kestul.exe" "$out/_tmp/Kestul.exe"
  upgrade=sorpa043.exe
else
  cp -p "$stage/kestul" "$out/_tmp/kestul"
  upgrade=sorpa043
fi
cp -p "$stage/$upgrade" "$out/$upgrade"
# The version file: one text record, its first field the version.
printf '"%s"\r\n' "$version" > "$out/_tmp/sorpathm.tmp"
echo "release $version in $out: copy $out/_tmp/* into the installation's _tmp, $out/$upgrade into the working folder, and start it there"

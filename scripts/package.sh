#!/usr/bin/env bash
# Makes the package of a Release build, and prints its path:
#
#   scripts/package.sh [BUILD]
#
# In BUILD (default build-package/), configured and built by scripts/build.sh without the tests, cpack
# makes kestul_<version>_<arch>.deb on this Debian machine (the programs in /usr/lib/kestul, the
# commands linked into /usr/bin, their manual pages, the README). A BUILD configured beforehand for
# Windows (cmake -S . -B build-package-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
# gives kestul-<version>-windows-x86_64.zip instead: the programs, the template and the README.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
# help2man makes the manual pages from the programs' --help; dpkg-shlibdeps (dpkg-dev) names the
# libraries the package depends on.
"$here/scripts/install-missing.sh" help2man dpkg-dev
"$here/scripts/build.sh" "$build" -DSUITE_TESTS=OFF >/dev/null
rm -f "$build"/kestul_*.deb "$build"/kestul-*.zip
(cd "$build" && cpack >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
for made in "$build"/kestul_*.deb "$build"/kestul-*.zip; do
  if [ -f "$made" ]; then echo "$made"; fi
done

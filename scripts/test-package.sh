#!/usr/bin/env bash
# Installs the package on this machine, tries what it installed, and removes it again (as root, with
# dpkg): the installed kestul's version, each manual page through man -l, an installation laid out by
# kestul-setup and one copied from MS-DOS adopted in its capitals, an import in each, the operator's
# account after chown, and after `dpkg -r` the installations' data still in place.
#
#   scripts/test-package.sh DEB
#
# A package kestul installed already is left alone: the test stops. Runs of this script on one
# machine wait for each other.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: scripts/test-package.sh DEB" >&2
  exit 2
fi
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: dpkg -i needs root" >&2
  exit 1
fi
"$here/scripts/install-missing.sh" man-db

exec 9>/run/lock/kestul-package-test.lock
flock -w 900 9

fail() {
  echo "test-package: $*" >&2
  exit 1
}
# dpkg once another dpkg or apt of this machine has let its lock go.
dpkg_retrying() {
  for _ in $(seq 60); do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -q "lock" "$work/dpkg.log" || { cat "$work/dpkg.log" >&2; return 1; }
    sleep 5
  done
  cat "$work/dpkg.log" >&2
  return 1
}

if dpkg -s kestul >/dev/null 2>&1; then fail "a package kestul is installed on this machine already: not touching it"; fi
work="$(mktemp -d)"
chmod 755 "$work"  # the operator's account (nobody, below) passes through it
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r kestul >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "test-package: dpkg -i $(basename "$deb")"
dpkg_retrying -i "$deb"
installed=1
version="$(dpkg-deb -f "$deb" Version)"

[ "$(command -v kestul)" = /usr/bin/kestul ] || fail "kestul is not on the PATH"
[ "$(kestul --version)" = "kestul $version" ] || fail "kestul --version says '$(kestul --version)', not 'kestul $version'"
for page in kestul sorpa043 kestul-setup archive_csv sample_export sample_drawings; do
  [ -x "/usr/bin/$page" ] || fail "/usr/bin/$page is missing"
  text="$(MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>"$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "man -l $page shows no NAME"
  # Every option of the help is on the page: it is made from the help.
  for option in $("$page" --help | grep -oE '^  +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -qF -- "$option" <<<"$text" || fail "the manual page of $page lacks $option"
  done
  echo "test-package: man -l $page: $(grep -A1 '^NAME' <<<"$text" | tail -1 | sed 's/^ *//')"
done

run_kestul() {  # FOLDER [ENV...]: the installation's own kestul, in its folder
  local folder="$1"
  shift
  (cd "$folder" && env DOS_SCREEN=plain DOS_DELAYS=0 "$@" "$folder/kestul" </dev/null >"$work/run.out" 2>"$work/run.err")
}

# A new installation, laid out by the package's command, and an import in it.
shop="$work/srv/shop"
kestul-setup "$shop" >"$work/setup.out" || fail "kestul-setup: $(cat "$work/setup.out")"
mkdir -p "$work/stick"
sample_export --seed 4 --lines 25 --count 2 --dir "$work/stick" >/dev/null
cp "$work/stick/OPT1.TXT" "$work/OPT1.TXT"
sed -i "s|\"diefth\",\"A:\\\\\"|\"diefth\",\"$work/stick/\"|" "$shop/_dat/parambas.dat"
grep -q "\"diefth\",\"$work/stick/\"" "$shop/_dat/parambas.dat" || fail "could not set diefth"
grep -q "\"ekdosi\",\"$version\"" "$shop/_dat/parambas.dat" || fail "the new parambas.dat does not record ekdosi $version"
run_kestul "$shop" || fail "kestul in the new installation: $(cat "$work/run.err")"
[ -z "$(ls "$work/stick")" ] || fail "the stick still holds $(ls "$work/stick")"
[ "$(wc -l <"$shop/_dat/alakopa.dat")" -eq $((2 * 25 * 33)) ] || fail "the archive does not hold the two exports"
echo "test-package: kestul-setup $shop, then an import of two exports: $(wc -l <"$shop/_dat/alakopa.dat") archive lines"

# Laid out by root, the installation is root's: the operator's account cannot run until it is given
# the installation, as the README says.
sample_export --seed 5 --lines 10 --out "$work/stick/MORE.TXT" >/dev/null
chmod 644 "$work/stick/MORE.TXT"
chmod 777 "$work/stick"
as_operator() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
if as_operator env DOS_SCREEN=plain DOS_DELAYS=0 sh -c "cd '$shop' && ./kestul" </dev/null >"$work/run.out" 2>"$work/run.err"; then
  fail "the operator's account ran in root's installation"
fi
grep -q "Permission denied: .*kleidoma.lck" "$work/run.err" || fail "root's installation, as the operator: $(cat "$work/run.err")"
chown -R nobody:nogroup "$shop"
as_operator env DOS_SCREEN=plain DOS_DELAYS=0 sh -c "cd '$shop' && ./kestul" </dev/null >"$work/run.out" 2>"$work/run.err" ||
  fail "the operator's account after chown: $(cat "$work/run.err")"
echo "test-package: as the operator: Permission denied before chown -R, an import after it"

# Set up again (a newer package): kestul replaced, the parameters and the archive kept.
sums_before="$(cd "$shop" && md5sum _dat/parambas.dat _dat/alakopa.dat)"
kestul-setup "$shop" >"$work/setup.out" || fail "kestul-setup again: $(cat "$work/setup.out")"
[ "$(cd "$shop" && md5sum _dat/parambas.dat _dat/alakopa.dat)" = "$sums_before" ] || fail "kestul-setup changed the parameters or the archive"

# An installation copied from MS-DOS, in capitals, adopted where it lies.
abc="$work/c/ABC"
mkdir -p "$abc/_DAT" "$abc/_TMP" "$abc/_DWG" "$abc/_VEL"
printf '"C:\\ABC\\"\r\n' >"$abc/PATH.DAT"
sed -e 's/"kodtem","[^"]*"/"kodtem","5000"/' -e 's/"veltis","[^"]*"/"veltis"," 417"/' "$shop/_dat/parambas.dat" >"$abc/_DAT/PARAMBAS.DAT"
cp "$shop/_dat/alakopa.dat" "$abc/_DAT/ALAKOPA.DAT"
kestul-setup "$abc" >"$work/setup.out" || fail "kestul-setup of the MS-DOS copy: $(cat "$work/setup.out")"
twins="$(find "$abc" | tr '[:upper:]' '[:lower:]' | sort | uniq -d)"
[ -z "$twins" ] || fail "kestul-setup made letter-case twins: $twins"
cp "$work/OPT1.TXT" "$work/stick/AGAIN.TXT"  # imported above already
run_kestul "$abc" DOS_DRIVE_C="$work/c" || fail "kestul in the MS-DOS copy: $(cat "$work/run.err")"
grep -q "Μέρος της βετιστοποίησης αυτής έχει καταχωρηθεί ήδη." "$work/run.out" || fail "the MS-DOS copy's archive was not the one used"
cmp -s "$shop/_dat/alakopa.dat" "$abc/_DAT/ALAKOPA.DAT" || fail "the MS-DOS copy's archive changed"
echo "test-package: kestul-setup of a copy from MS-DOS: no twins, and an export it holds already is refused"

sums_before="$(find "$shop" "$abc" -type f -exec md5sum {} + | sort)"
echo "test-package: dpkg -r kestul"
dpkg_retrying -r kestul
installed=0
[ ! -e /usr/bin/kestul ] && [ ! -e /usr/lib/kestul ] || fail "dpkg -r left the programs"
[ "$(find "$shop" "$abc" -type f -exec md5sum {} + | sort)" = "$sums_before" ] || fail "dpkg -r changed an installation"
[ "$("$shop/kestul" --version)" = "kestul $version" ] || fail "the installation's own kestul no longer runs"
echo "test-package: after dpkg -r both installations are as they were, their own kestul runs"

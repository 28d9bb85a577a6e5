#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks them with lintian (no errors)
# and for the dependencies the programs need at run time.
#   debian-package.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d "${TMPDIR:-/tmp}/tagwright-deb.XXXXXX")"
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
program_deb="$(ls "$out"/tagwright_*.deb)"
driver_deb="$(ls "$out"/tagwright-pcsc-sim_*.deb)"

fail=0
# row: package file | a dependency it must declare
while IFS='|' read -r deb dependency; do
  dpkg-deb -f "$deb" Depends | grep -qw -- "$dependency" ||
    { echo "$(basename "$deb") does not depend on $dependency" >&2; fail=1; }
done <<EOF_ROWS
$program_deb|libqt6widgets6
$program_deb|libqt6svg6
$program_deb|libpcsclite1
$driver_deb|pcscd
EOF_ROWS

lintian --fail-on error "$program_deb" "$driver_deb" || fail=1
exit "$fail"

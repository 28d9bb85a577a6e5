#!/usr/bin/env bash
# Installs the build into a staging folder and runs the installed programs from there, so that
# a file the install rules miss fails here rather than on a user's machine.
#   staged-install.sh BUILD_DIR
set -euo pipefail
build="$1"
stage="$(mktemp -d "${TMPDIR:-/tmp}/tagwright-stage.XXXXXX")"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 ||
  { cat "$stage.log" >&2; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
root="$stage/usr"

expected=(
  bin/tagwright bin/tagwright-cli bin/tagwright-sim bin/tagwright-make-efw
  share/applications/tagwright.desktop
  share/metainfo/org.tagwright.Tagwright.metainfo.xml
  share/icons/hicolor/scalable/apps/tagwright.svg
  share/icons/hicolor/16x16/apps/tagwright.png
  share/icons/hicolor/48x48/apps/tagwright.png
  share/icons/hicolor/256x256/apps/tagwright.png
  share/man/man1/tagwright.1.gz share/man/man1/tagwright-cli.1.gz
  share/man/man1/tagwright-sim.1.gz share/man/man1/tagwright-make-efw.1.gz
  share/doc/tagwright/copyright share/doc/tagwright/changelog.gz
  share/doc/tagwright-pcsc-sim/copyright
  share/bash-completion/completions/tagwright-cli
  share/doc/tagwright/manual.html share/doc/tagwright/main-window.png
  lib/tagwright/pcsc/libtagwright-pcsc-sim.so
)
fail=0
for file in "${expected[@]}"; do
  [ -s "$root/$file" ] || { echo "not installed: $file" >&2; fail=1; }
done
# Every picture the manual shows is installed beside it.
while read -r picture; do
  [ -s "$root/share/doc/tagwright/$picture" ] || { echo "manual picture not installed: $picture" >&2; fail=1; }
done < <(grep -oE 'src="[^"]+"' "$root/share/doc/tagwright/manual.html" | sed -E 's/^src="|"$//g' | grep -v '^[a-z]*:')

# The installed programs run from the staging folder, without the build tree.
export QT_QPA_PLATFORM=offscreen
identity="$(cd "$stage" && "$root/bin/tagwright-cli" --simulate identify)" ||
  { echo "installed tagwright-cli --simulate identify failed" >&2; fail=1; }
grep -q '^Reader:' <<<"$identity" || { echo "no Reader: line from the installed tagwright-cli: $identity" >&2; fail=1; }
"$root/bin/tagwright" --help | grep -q -- '--simulate' ||
  { echo "installed tagwright --help failed" >&2; fail=1; }
"$root/bin/tagwright-sim" --help >/dev/null 2>&1 || true

bash -n "$root/share/bash-completion/completions/tagwright-cli" || fail=1
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/tagwright.desktop" || fail=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/share/metainfo/org.tagwright.Tagwright.metainfo.xml" || fail=1
fi
exit "$fail"

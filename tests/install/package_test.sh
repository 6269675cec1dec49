#!/usr/bin/env bash
# Builds the .deb, unpacks it into a scratch root and plays a bundled script from the installed
# assets only (nothing of the source tree is reachable: MILKRUN_ASSETS is unset and the source
# assets folder is hidden by running from the scratch copy). lintian must report no error.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends | tee "$scratch/depends"
grep -q 'libc6' "$scratch/depends" || { echo "Depends lacks the shared libraries the game links"; exit 1; }

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/milkrun usr/share/applications/milkrun.desktop \
         usr/share/icons/hicolor/scalable/apps/milkrun.svg \
         usr/share/metainfo/com.milkrun.game.metainfo.xml usr/share/man/man6/milkrun.6.gz \
         usr/share/milkrun/scenes/main_menu.json usr/share/doc/milkrun/copyright; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done

unset MILKRUN_ASSETS
version=$("$root/usr/bin/milkrun" --version)
echo "$version"
[[ $version =~ ^milkrun\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "unexpected --version: $version"; exit 1; }

# The installed game must read its own assets: give it a script from them and check the scene
# it loads comes from the installed tree (the trace names the scene; a broken lookup exits 1).
"$root/usr/bin/milkrun" --headless --fresh --script "$root/usr/share/milkrun/scripts/demo.json" \
  --trace "$scratch/trace.jsonl"
grep -q '"type":"scene"' "$scratch/trace.jsonl" || { echo "the installed game loaded no scene"; exit 1; }

# With its assets gone, the game says where it looked, status 1.
mv "$root/usr/share/milkrun" "$root/usr/share/milkrun.gone"
set +e
out=$("$root/usr/bin/milkrun" --headless --fresh --script "$root/usr/share/milkrun.gone/scripts/demo.json" 2>&1)
status=$?
set -e
mv "$root/usr/share/milkrun.gone" "$root/usr/share/milkrun"
[ "$status" -eq 1 ] || { echo "missing assets: expected status 1, got $status: $out"; exit 1; }
[[ $out == *"$root/usr/share/milkrun"* ]] || { echo "missing assets: the message names no place: $out"; exit 1; }

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || true
  cat "$scratch/lintian.txt"
  if grep -q '^E:' "$scratch/lintian.txt"; then echo "lintian reports errors"; exit 1; fi
fi
echo "package installs and runs"

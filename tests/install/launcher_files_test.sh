#!/usr/bin/env bash
# The launcher entry and the AppStream data pass the freedesktop validators.
set -euo pipefail
dist=$1
desktop-file-validate "$dist/milkrun.desktop"
appstreamcli validate --no-net "$dist/com.milkrun.game.metainfo.xml"
grep -qx 'Categories=Game;ActionGame;' "$dist/milkrun.desktop"
grep -q '<screenshot type="default">' "$dist/com.milkrun.game.metainfo.xml"
echo "launcher files valid"

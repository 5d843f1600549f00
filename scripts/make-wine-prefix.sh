#!/usr/bin/env bash
# Makes a Wine prefix for the tests: its user folders (Music, Documents, Desktop, ...) are real
# folders inside the prefix, not Wine's usual links into the Linux home, so what a test writes
# there stays in the prefix. Safe to call from several processes at once; does nothing when the
# prefix is ready.
set -euo pipefail
prefix=$(realpath -m "${1:?usage: $0 PREFIX}")
[ -f "$prefix/.quillon-ready" ] && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.quillon-ready" ] && exit 0
rm -rf "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
WINEPREFIX=$prefix wineserver --wait
for user in "$prefix"/drive_c/users/*; do
  for link in "$user"/*; do
    if [ -L "$link" ]; then
      rm "$link"
      mkdir "$link"
    fi
  done
done
touch "$prefix/.quillon-ready"

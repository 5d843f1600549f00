#!/usr/bin/env bash
# Makes Quillon-VERSION-win64-setup.exe from a Windows build: the VST3 bundle and the standalone
# program, stripped, packed by NSIS (Quillon.nsi). The stripped files stay beside the installer in
# Quillon-VERSION-win64-files/, the list of what an install must put in place.
#   make-installer.sh VERSION VST3_BUNDLE STANDALONE_EXE ICON STRIP MAKENSIS OUT_DIR
set -euo pipefail
version=$1 vst3=$2 exe=$3 icon=$4 strip=$5 makensis=$6 out=$(realpath -m "$7")
here="$(cd "$(dirname "$0")" && pwd)"
stage="$out/Quillon-$version-win64-files"

rm -rf "$stage"
mkdir -p "$stage"
cp -R "$vst3" "$stage/Quillon.vst3"
cp "$exe" "$stage/Quillon.exe"
"$strip" --strip-all "$stage/Quillon.exe" "$stage/Quillon.vst3/Contents/x86_64-win/Quillon.vst3"

# NSIS wants the licence with Windows line ends to show it as it stands.
sed 's/$/\r/' "$here/../../LICENSE" > "$out/LICENSE.txt"
"$makensis" -V2 -NOCD \
    "-DVERSION=$version" "-DSTAGE=$stage" "-DICON=$icon" "-DLICENSE_FILE=$out/LICENSE.txt" \
    "-DOUT_FILE=$out/Quillon-$version-win64-setup.exe" "$here/Quillon.nsi"
rm -f "$out/LICENSE.txt"

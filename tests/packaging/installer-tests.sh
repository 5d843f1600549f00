#!/usr/bin/env bash
# The Windows installer under Wine, in the tests' prefix (its user folders real folders), as a user
# installs, uses, upgrades and removes it:
#   installer-tests.sh PACKAGE_DIR VERSION HOST_TEST WORK_DIR
# A silent install puts every file in place and registers the uninstaller with the right values in
# the 64-bit registry; the VST3 host test loads the installed bundle; the installed program shows
# its window (picture in WORK_DIR); installing again upgrades in place (into the folder chosen the
# first time); a silent uninstall removes every file, the shortcut and the key and leaves the
# user's recordings and settings alone. Prints the install and uninstall times.
set -euo pipefail
packages=$1 version=$2 host_test=$3 work=$4
root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX=${QUILLON_WINEPREFIX:-$root_dir/build/wine-prefix}
"$root_dir/scripts/make-wine-prefix.sh" "$WINEPREFIX"
wine_run="$root_dir/scripts/wine-run.sh"
setup="$packages/Quillon-$version-win64-setup.exe"
files="$packages/Quillon-$version-win64-files"
fail() { echo "FAIL: $*" >&2; exit 1; }

drive="$WINEPREFIX/drive_c"
program_dir="$drive/Program Files/Orvane Audio/Quillon"
custom_dir="$drive/Studio/Quillon"
bundle="$drive/Program Files/Common Files/VST3/Quillon.vst3"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillon.lnk"
user="$drive/users/$(id -un)"
recording="$user/Music/Quillon/Quillon 2026-12-21 09-00-00.wav"
settings="$user/AppData/Roaming/Quillon/Quillon.settings"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon'

rm -rf "$work"
mkdir -p "$work"
# What the installer carries is stripped (an install is checked against these files below).
for binary in "$files/Quillon.exe" "$files/Quillon.vst3/Contents/x86_64-win/Quillon.vst3"; do
    [ -z "$(x86_64-w64-mingw32-nm "$binary" 2>/dev/null)" ] || fail "${binary#"$files/"} is not stripped"
    if grep -q '\.debug_' <<<"$(x86_64-w64-mingw32-objdump -h "$binary")"; then
        fail "${binary#"$files/"} holds debug information"
    fi
done
# A value of the uninstall key in one registry view, empty when it is not there.
reg_value() {
    "$wine_run" reg query "$key" /v "$1" "/reg:${2:-64}" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }
# The uninstaller copies itself to the temporary folder and runs from there, so the program that
# was started returns at once: wait for its last step, the key going, and for its folder to go.
wait_for_uninstall() {
    local folder=$1
    for _ in $(seq 600); do
        [ -z "$(reg_value DisplayName)" ] && [ ! -e "$folder" ] && return 0
        sleep 0.1
    done
    fail "the uninstaller did not finish within a minute"
}
check_installed() {
    local folder=$1
    (cd "$files" && find . -type f -printf '%P\n') | while read -r path; do
        cmp -s "$files/$path" "$bundle/${path#Quillon.vst3/}" 2>/dev/null && continue
        cmp -s "$files/$path" "$folder/$path" 2>/dev/null || fail "$path is not installed intact"
    done
    [ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
    [ -f "$shortcut" ] || fail "no Start menu shortcut"
    [ "$(find "$bundle" -type f | wc -l)" -eq "$(find "$files/Quillon.vst3" -type f | wc -l)" ] ||
        fail "the bundle holds files the package does not"
    local windows_folder=${folder#"$drive"}
    windows_folder="C:${windows_folder//\//\\}"
    [ "$(reg_value DisplayName)" = "Quillon" ] || fail "DisplayName $(reg_value DisplayName)"
    [ "$(reg_value Publisher)" = "Orvane Audio" ] || fail "Publisher $(reg_value Publisher)"
    [ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion $(reg_value DisplayVersion)"
    [ "$(reg_value DisplayIcon)" = "$windows_folder\\Quillon.exe,0" ] || fail "DisplayIcon $(reg_value DisplayIcon)"
    [ "$(reg_value UninstallString)" = "\"$windows_folder\\Uninstall.exe\"" ] || fail "UninstallString"
    local size_kb=$(( $(reg_value EstimatedSize) ))
    local actual_kb=$(( $(du -s -k --apparent-size "$folder" "$bundle" | cut -f 1 | paste -sd+) ))
    [ "$size_kb" -ge $(( actual_kb * 9 / 10 )) ] && [ "$size_kb" -le $(( actual_kb * 11 / 10 + 8 )) ] ||
        fail "EstimatedSize $size_kb KB for $actual_kb KB of files"
    # Written in the 64-bit view only (a 32-bit installer would have landed in WOW6432Node).
    [ -z "$(reg_value DisplayName 32)" ] || fail "the key is in the 32-bit registry view"
}

# A clean machine: nothing from an earlier run.
"$wine_run" reg delete "$key" /f /reg:64 >/dev/null 2>&1 || true
rm -rf "$program_dir" "$custom_dir" "$bundle" "$shortcut" "$settings" "$(dirname "$recording")"

start=$(date +%s.%N)
"$wine_run" "$setup" /S || fail "the silent install failed"
echo "silent install: $(seconds_since "$start") s"
check_installed "$program_dir"
python3 "$root_dir/tests/windows/check-resources.py" installer "$program_dir/Uninstall.exe" "$version" ||
    fail "the uninstaller's resources"

QUILLON_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Quillon.vst3' \
    "$wine_run" "$host_test" --gtest_filter='Vst3Host.*' --gtest_brief=1 || fail "the VST3 host test on the installed bundle"
"$root_dir/tests/windows/standalone-window.sh" "$program_dir/Quillon.exe" "$work/standalone.png" ||
    fail "the installed program shows no window"
cp "$work/standalone.png" "$(dirname "$work")/installed-standalone.png"

# What a user made meanwhile (the settings the program wrote, a recording), and a file an older
# version left in its bundle.
mkdir -p "$(dirname "$recording")"
echo recording > "$recording"
user_files=$(md5sum "$recording" "$settings")
echo old > "$bundle/Contents/x86_64-win/old-version.txt"

"$wine_run" "$setup" /S || fail "installing over the installed version failed"
check_installed "$program_dir"

start=$(date +%s.%N)
"$wine_run" "$program_dir/Uninstall.exe" /S || fail "the silent uninstall failed"
wait_for_uninstall "$program_dir"
echo "silent uninstall: $(seconds_since "$start") s"
for gone in "$bundle" "$shortcut" "$drive/Program Files/Orvane Audio"; do
    [ ! -e "$gone" ] || fail "$gone is left after uninstalling"
done
[ "$(md5sum "$recording" "$settings")" = "$user_files" ] || fail "the user's recordings or settings changed"

# A folder of the user's choice is kept when a new version is installed over it.
"$wine_run" "$setup" /S '/D=C:\Studio\Quillon' || fail "the install into a chosen folder failed"
"$wine_run" "$setup" /S || fail "the upgrade of an install in a chosen folder failed"
[ ! -e "$program_dir" ] || fail "the upgrade went to the default folder, not the chosen one"
check_installed "$custom_dir"
"$wine_run" "$custom_dir/Uninstall.exe" /S
wait_for_uninstall "$custom_dir"
rm -rf "$work" "$(dirname "$recording")" "$settings" "$drive/Studio"
echo "installed, upgraded and uninstalled"

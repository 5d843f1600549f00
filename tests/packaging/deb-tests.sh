#!/usr/bin/env bash
# Tests of the Debian packages, as a user's system would take them.
#   deb-tests.sh lintian PACKAGE_DIR
#       lintian finds no error in either package (its warnings are printed);
#   deb-tests.sh contents PACKAGE_DIR
#       the desktop entry and the AppStream metainfo validate, the binaries are stripped and their
#       debug files are in the -dbgsym package under their build ids, and apt can install every
#       dependency on a Debian 12 system that has nothing installed yet;
#   deb-tests.sh install PACKAGE_DIR HOST_TEST WORK_DIR
#       dpkg installs the package into a scratch root over an empty dpkg database, every file
#       arrives intact, the LV2 hosts' lv2ls finds the plug-in there, the VST3 host test loads the
#       bundle from there, the standalone starts through the desktop entry's Exec line (picture in
#       WORK_DIR), and a purge removes every file it installed and leaves the user's recordings and
#       settings alone.
set -euo pipefail
check=$1 packages=$2
root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
deb=$(ls "$packages"/quillon_*_amd64.deb)
dbgsym=$(ls "$packages"/quillon-dbgsym_*_amd64.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The ELF files of an unpacked tree, relative to it.
elf_files() { (cd "$1" && find . -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' _ {} \; -printf '%P\n' | sort); }

case $check in
lintian)
    status=0
    report=$(lintian --fail-on error --display-level '>=warning' "$deb" "$dbgsym" 2>&1) || status=$?
    # Tests run as root in CI, which lintian remarks on.
    echo "$report" | grep -v 'running with root privileges' || true
    [ $status -eq 0 ] || fail "lintian found errors"
    echo "lintian: no error"
    ;;
contents)
    tree=$(mktemp -d) debug=$(mktemp -d) apt_state=$(mktemp -d)
    trap 'rm -rf "$tree" "$debug" "$apt_state"' EXIT
    dpkg-deb -x "$deb" "$tree"
    dpkg-deb -x "$dbgsym" "$debug"
    desktop-file-validate "$tree"/usr/share/applications/*.desktop || fail "desktop-file-validate"
    grep -qx 'Categories=Audio;AudioVideo;.*' "$tree"/usr/share/applications/*.desktop || fail "categories"
    appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
    for size in 16 24 32 48 64 128 256; do
        icon="$tree/usr/share/icons/hicolor/${size}x${size}/apps/com.orvaneaudio.quillon.png"
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $size"
    done

    binaries=$(elf_files "$tree")
    [ "$(echo "$binaries" | wc -l)" -eq 3 ] || fail "expected three binaries, found: $binaries"
    for binary in $binaries; do
        file="$tree/$binary"
        if grep -qE '\.symtab|\.debug_' <<<"$(readelf -S "$file")"; then fail "$binary is not stripped"; fi
        build_id=$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')
        debug_file="$debug/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
        [ -f "$debug_file" ] || fail "no debug file for $binary (build id $build_id)"
        [ "$(readelf -n "$debug_file" 2>/dev/null | sed -n 's/^ *Build ID: //p')" = "$build_id" ] || fail "$debug_file"
        # The symbols gdb and a crash report need are in the debug file.
        [ "$(nm "$debug_file" | wc -l)" -gt 10000 ] || fail "$debug_file holds no symbols"
        readelf -p .gnu_debuglink "$file" | grep -q "${build_id:2}.debug" || fail "$binary has no debug link"
    done

    # Every dependency resolved from the Debian 12 archive as if nothing were installed yet.
    : > "$apt_state/status"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    apt-get install --simulate -q -o Dir::State::status="$apt_state/status" -o Debug::NoLocking=1 \
        "$deb" > "$apt_state/plan" || { cat "$apt_state/plan"; fail "the dependencies cannot be installed"; }
    for package in $(echo "$depends" | sed 's/([^)]*)//g; s/|[^,]*//g; s/,/ /g'); do
        grep -q "^Inst $package " "$apt_state/plan" || fail "apt would not install $package"
    done
    echo "apt installs quillon and $(grep -c '^Inst ' "$apt_state/plan") packages in all"
    ;;
install)
    host_test=$3 work=$4
    rm -rf "$work"
    scratch="$work/root"
    home="$scratch/home/user"
    mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates" "$scratch/var/log" "$home"
    : > "$scratch/var/lib/dpkg/status"
    : > "$scratch/var/lib/dpkg/available"
    dpkg_root=(dpkg --root="$scratch" --force-not-root --force-depends --force-script-chrootless)

    # The empty database knows none of the dependencies: dpkg says so and installs regardless.
    "${dpkg_root[@]}" -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
    (cd "$scratch" && md5sum --quiet -c var/lib/dpkg/info/quillon.md5sums) || fail "installed files differ"
    installed=$("${dpkg_root[@]}" -L quillon | grep -vx "/\.")
    for path in usr/bin/quillon usr/lib/vst3/Quillon.vst3/Contents/x86_64-linux/Quillon.so \
                usr/lib/lv2/Quillon.lv2/manifest.ttl usr/share/applications/com.orvaneaudio.quillon.desktop \
                usr/share/metainfo/com.orvaneaudio.quillon.metainfo.xml usr/share/doc/quillon/copyright \
                usr/share/doc/quillon/changelog.gz usr/share/icons/hicolor/256x256/apps/com.orvaneaudio.quillon.png; do
        [ -f "$scratch/$path" ] && echo "$installed" | grep -qx "/$path" || fail "/$path is not installed"
    done

    # The LV2 hosts find the plug-in where the package put it.
    LV2_PATH="$scratch/usr/lib/lv2" lv2ls | grep -qx 'https://orvaneaudio.com/plugins/quillon' ||
        fail "lv2ls does not list the plug-in in $scratch/usr/lib/lv2"
    # The VST3 host loads the installed bundle: identity, layouts and a bit-identical pass-through.
    QUILLON_VST3_BUNDLE="$scratch/usr/lib/vst3/Quillon.vst3" HOME="$home" \
        "$host_test" --gtest_filter='Vst3Host.*' --gtest_brief=1 || fail "the VST3 host test on the installed bundle"

    # The standalone as a desktop starts it: the entry's Exec line, its field codes dropped, the
    # program found on the PATH.
    read -r -a exec_line < <(sed -n 's/^Exec=//p' "$scratch/usr/share/applications/com.orvaneaudio.quillon.desktop" |
                                 sed 's/ *%[fFuUdDnNickvm]//g')
    # A server name no one runs: the application finds no JACK server and starts none.
    JACK_DEFAULT_SERVER=quillon-package-test-none PATH="$scratch/usr/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music" \
        "$root_dir/tests/support/window-picture.sh" --wait-for "$home/.config/Quillon.settings" \
        Quillon "$work/standalone.png" "${exec_line[@]}" ||
        fail "the standalone did not start from its desktop entry"
    cp "$work/standalone.png" "$(dirname "$work")/deb-standalone.png"

    # What a user made while it was installed: the settings the application wrote, a recording.
    mkdir -p "$home/Music/Quillon"
    echo recording > "$home/Music/Quillon/Quillon 2026-12-21 09-00-00.wav"
    user_files=$(cd "$home" && find . -type f -exec md5sum {} + | sort)

    "${dpkg_root[@]}" --purge quillon >/dev/null
    for path in $installed; do
        [ ! -e "$scratch$path" ] || fail "$path is left after removal"
    done
    [ "$(cd "$home" && find . -type f -exec md5sum {} + | sort)" = "$user_files" ] || fail "the user's files changed"
    left=$(cd "$scratch" && find . -path ./var -prune -o -path ./home -prune -o -mindepth 1 -print)
    [ -z "$left" ] || fail "left after removal: $left"
    rm -rf "$work"
    echo "installed, used and removed in a scratch root"
    ;;
*) fail "unknown check $check" ;;
esac

#!/usr/bin/env bash
# Makes the Debian packages from a Release build: quillon_VERSION_amd64.deb (the VST3 and LV2
# bundles, the standalone application, its desktop entry, icons and AppStream metainfo) and
# quillon-dbgsym_VERSION_amd64.deb (what strip takes out of the binaries, as
# /usr/lib/debug/.build-id/XX/YYYY.debug files that gdb finds by the binaries' build ids).
#   make-deb.sh VERSION VST3_BUNDLE LV2_BUNDLE STANDALONE OUT_DIR
set -euo pipefail
version=$1 vst3=$2 lv2=$3 standalone=$4 out=$(realpath -m "$5")
here="$(cd "$(dirname "$0")" && pwd)"
root_dir="$(cd "$here/../.." && pwd)"
id=com.orvaneaudio.quillon

# The top changelog entry is the release being packaged; its date stamps every file.
changelog_version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
[ "$changelog_version" = "$version" ] || {
    echo "packaging/debian/changelog starts with $changelog_version, the project is $version: add an entry" >&2
    exit 1
}
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$here/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)

work="$out/deb-work"
pkg="$work/quillon" dbg="$work/quillon-dbgsym"
rm -rf "$work"
mkdir -p "$pkg/DEBIAN" "$dbg/DEBIAN" "$work/src/debian"

# The files, where Debian's hosts and desktops look for them.
install -d "$pkg/usr/bin" "$pkg/usr/lib/vst3" "$pkg/usr/lib/lv2" "$pkg/usr/share/applications" \
    "$pkg/usr/share/metainfo" "$pkg/usr/share/doc/quillon" "$pkg/usr/share/man/man1"
cp -R "$vst3" "$pkg/usr/lib/vst3/Quillon.vst3"
cp -R "$lv2" "$pkg/usr/lib/lv2/Quillon.lv2"
install -m 755 "$standalone" "$pkg/usr/bin/quillon"
install -m 644 "$here/$id.desktop" "$pkg/usr/share/applications/"
sed -e "s/@QUILLON_VERSION@/$version/" -e "s/@QUILLON_RELEASE_DATE@/$release_date/" \
    "$here/$id.metainfo.xml.in" > "$pkg/usr/share/metainfo/$id.metainfo.xml"
for size in 16 24 32 48 64 128 256; do
    icons="$pkg/usr/share/icons/hicolor/${size}x${size}/apps"
    install -d "$icons"
    python3 "$root_dir/scripts/make-icon.py" --size "$size" "$icons/$id.png"
done
install -m 644 "$here/copyright" "$pkg/usr/share/doc/quillon/copyright"
gzip -9n < "$here/changelog" > "$pkg/usr/share/doc/quillon/changelog.gz"
gzip -9n < "$here/quillon.1" > "$pkg/usr/share/man/man1/quillon.1.gz"
find "$pkg" -type d -exec chmod 755 {} +
find "$pkg/usr/share" "$pkg/usr/lib" -type f -exec chmod 644 {} +
chmod 755 "$pkg/usr/bin/quillon"

# Stripped as Debian strips (the program of everything; the plug-in libraries of what their
# dynamic linking does not need), the debug file first taken out and linked back by name.
build_ids=()
for binary in usr/bin/quillon usr/lib/vst3/Quillon.vst3/Contents/x86_64-linux/Quillon.so \
              usr/lib/lv2/Quillon.lv2/libQuillon.so; do
    file="$pkg/$binary"
    build_id=$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')
    [ -n "$build_id" ] || { echo "$binary has no build id" >&2; exit 1; }
    debug_file="$dbg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
    [ ! -e "$debug_file" ] || { echo "two binaries share the build id $build_id" >&2; exit 1; }
    install -d "$(dirname "$debug_file")"
    objcopy --only-keep-debug --compress-debug-sections "$file" "$debug_file"
    chmod 644 "$debug_file"
    case $binary in
        *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
        *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
    objcopy --add-gnu-debuglink="$debug_file" "$file"
    build_ids+=("$build_id")
done

# Depends: the libraries the binaries link, as dpkg-shlibdeps finds them, and the ones the
# framework opens at run time (the X11 client libraries for every window), resolved to the
# packages that hold them here. The run-time libraries of optional features (JACK audio, the news
# feed's HTTP, the screen saver) are recommended.
cat > "$work/src/debian/control" <<CONTROL
Source: quillon

Package: quillon
Architecture: amd64
CONTROL
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O \
    -e"$pkg/usr/bin/quillon" \
    -e"$pkg/usr/lib/vst3/Quillon.vst3/Contents/x86_64-linux/Quillon.so" \
    -e"$pkg/usr/lib/lv2/Quillon.lv2/libQuillon.so" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
package_of() {
    local soname=$1 owner
    grep -qF "$soname" "$pkg/usr/bin/quillon" || { echo "the program never opens $soname" >&2; exit 1; }
    owner=$(dpkg-query -S "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/$soname" | head -n 1)
    echo "${owner%%:*}"
}
depends=$shlibs
for soname in libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1; do
    depends+=", $(package_of "$soname")"
done
recommends="$(package_of libjack.so.0), $(package_of libcurl.so.4), $(package_of libXss.so.1)"

fill_control() {
    local tree=$1 template=$2
    sed -e "s/@QUILLON_VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@RECOMMENDS@/$recommends/" \
        -e "s/@BUILD_IDS@/${build_ids[*]}/" \
        -e "s/@INSTALLED_SIZE@/$(du -s -k --exclude=DEBIAN "$tree" | cut -f 1)/" \
        "$template" > "$tree/DEBIAN/control"
    (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
        xargs -0 md5sum > DEBIAN/md5sums)
    chmod 644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
    find "$tree" -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference -d "@$SOURCE_DATE_EPOCH" {} +
}
install -d "$dbg/usr/share/doc"
ln -s quillon "$dbg/usr/share/doc/quillon-dbgsym"
find "$dbg" -type d -exec chmod 755 {} +
fill_control "$pkg" "$here/control.in"
fill_control "$dbg" "$here/dbgsym-control.in"

mkdir -p "$out"
# Only this version's packages stay in the folder (the tests take the ones they find).
rm -f "$out"/quillon_*_amd64.deb "$out"/quillon-dbgsym_*_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$out/quillon_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$out/quillon-dbgsym_${version}_amd64.deb"
rm -rf "$work"

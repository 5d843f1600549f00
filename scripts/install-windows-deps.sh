#!/usr/bin/env bash
# Installs what the Windows cross build needs on Debian 12 and nothing the Linux build uses:
# the mingw-w64 cross compiler (posix threads), Wine, GoogleTest's sources, icoutils, NSIS (the
# installer), and static libpng and libjpeg built from Debian's own source packages with the same
# cross compiler.
# Usage: install-windows-deps.sh PREFIX   (the libraries go to PREFIX/{include,lib})
set -euo pipefail
prefix=$(realpath -m "${1:?usage: $0 PREFIX}")
jobs=${QUILLON_JOBS:-$(nproc)}
toolchain="$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64-x86_64.cmake"

packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64
  googletest icoutils dpkg-dev cmake ninja-build nsis
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Built once per prefix; delete the prefix to build again.
stamp="$prefix/.built"
[ -f "$stamp" ] && exit 0

work="$prefix.work"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src"

# Source entries derived from this machine's own apt configuration: every binary entry for this
# Debian release becomes the matching source entry, in a private apt directory, so the system's
# configuration is left as it is.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
python3 - "$codename" "$work/apt/sources.list.d" <<'PY'
import glob, os, re, sys
codename, out = sys.argv[1], sys.argv[2]
def ours(suites):
    return any(s == codename or s.startswith(codename + "-") for s in suites)
one_line, stanzas = [], []
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    if not os.path.exists(path):
        continue
    for line in open(path):
        entry = re.match(r"\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)(.*)", line.split("#", 1)[0])
        if entry and ours([entry.group(3)]):
            one_line.append("deb-src " + (entry.group(1) or "") + " ".join(entry.group(2, 3)) + entry.group(4))
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for block in re.split(r"\n\s*\n", open(path).read()):
        fields = {}
        for line in block.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            key, value = line.split(":", 1)
            fields[key.strip()] = value.strip()
        if "deb" in fields.get("Types", "").split() and ours(fields.get("Suites", "").split()) \
                and fields.get("Enabled", "yes") != "no":
            fields["Types"] = "deb-src"
            stanzas.append("\n".join(f"{k}: {v}" for k, v in fields.items()))
with open(os.path.join(out, "sources.list"), "w") as f:
    f.write("\n".join(one_line) + "\n")
with open(os.path.join(out, "derived.sources"), "w") as f:
    f.write("\n\n".join(stanzas) + "\n")
if not one_line and not stanzas:
    sys.exit("no apt entry for " + codename + " to derive source entries from")
PY
apt_private=(-o "Dir::Etc::SourceList=$work/apt/sources.list.d/sources.list"
             -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
             -o "Dir::State::Lists=$work/apt/lists"
             -o "Dir::Cache=$work/apt/cache")
apt-get -q "${apt_private[@]}" update
# The newest version of each that the archive can deliver (a mirror may lack the newest files).
fetch_source() {
  local name=$1 version
  for version in $(apt-cache "${apt_private[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -r -V -u); do
    mkdir -p "$work/src/$name"
    (cd "$work/src/$name" && apt-get -q "${apt_private[@]}" source "$name=$version") && return 0
    rm -rf "${work:?}/src/$name"
  done
  echo "no source package of $name could be fetched" >&2
  return 1
}
fetch_source libjpeg-turbo
fetch_source libpng1.6

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DQUILLON_MINGW_PREFIX="$prefix")

jpeg_src=$(find "$work/src/libjpeg-turbo" -mindepth 1 -maxdepth 1 -type d | head -n 1)
cmake -S "$jpeg_src" -B "$work/jpeg" "${cross[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF >/dev/null
cmake --build "$work/jpeg" --parallel "$jobs" --target jpeg-static
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/jpeg/libjpeg.a" "$prefix/lib/"
cp "$work/jpeg/jconfig.h" "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" \
   "$jpeg_src/jpegint.h" "$prefix/include/"
# The framework includes jpeglib.h inside a namespace of its own after the system headers, so the
# guard that skips libjpeg's "boolean" once rpcndr.h has declared one leaves that namespace without
# it. The type is the same unsigned char either way, so declare it always.
sed -i '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
   "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

png_src=$(find "$work/src/libpng1.6" -mindepth 1 -maxdepth 1 -type d | head -n 1)
cmake -S "$png_src" -B "$work/png" "${cross[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
cmake --build "$work/png" --parallel "$jobs"
cmake --install "$work/png" >/dev/null

ls "$work/src"/*/*.dsc | xargs -n 1 basename > "$stamp.tmp"
rm -rf "$work"
mv "$stamp.tmp" "$stamp"

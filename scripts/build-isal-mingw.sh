#!/usr/bin/env bash
# Builds ISA-L (the PNG writer's deflate) for Windows (mingw-w64) as a static library, from
# Debian's own libisal source of the version installed here. About ten seconds; it needs yasm,
# which ISA-L's build takes for mingw's object format.
#   scripts/build-isal-mingw.sh      prints the install prefix on stdout (everything else on stderr)
#   JOBS=N                           parallel compile jobs (default: all cores)
# The result is cached under ${XDG_CACHE_HOME:-~/.cache}/quendrix/isal-mingw-w64/, keyed by the
# version and this script's content. The archive's source lines come from build-qt-mingw.sh,
# which make windows runs first.
set -euo pipefail
script=$(readlink -f "$0")
jobs=${JOBS:-$(nproc)}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/quendrix/isal-mingw-w64

say() { echo "build-isal-mingw: $*" >&2; }
die() { say "$*"; exit 1; }

debian_version=$(dpkg-query -W -f='${Version}' libisal-dev 2>/dev/null) ||
    die "libisal-dev is not installed: run scripts/install-deps.sh windows"
key="$debian_version-$(sha256sum "$script" | cut -c1-12)"
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
for tool in x86_64-w64-mingw32-gcc yasm autoreconf libtoolize make flock; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: run scripts/install-deps.sh windows"
done

mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache_root/work-$key"
rm -rf "$work"
mkdir -p "$work"
say "fetching Debian's libisal $debian_version source"
(cd "$work" && apt-get source -qq "libisal=$debian_version" >"$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; die "apt-get source failed (no deb-src lines? build-qt-mingw.sh adds them)"; }
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libisal-*' | head -n 1)
[ -f "$source_dir/configure.ac" ] || die "no libisal source tree in $work"

say "building (log: $work/build.log)"
(cd "$source_dir" && ./autogen.sh &&
    ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --enable-static --disable-shared &&
    make -j "$jobs" && make install) >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; die "build failed"; }
[ -f "$prefix/lib/libisal.a" ] && [ -f "$prefix/include/isa-l/igzip_lib.h" ] ||
    die "the install lacks libisal.a or its headers"
touch "$prefix/.complete"
rm -rf "$work"
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} +
echo "$prefix"

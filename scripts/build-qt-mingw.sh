#!/usr/bin/env bash
# Builds a shared Qt for Windows (mingw-w64) from Debian's own qt6-base source, of the same
# version as the installed Linux Qt, whose host tools (moc, rcc, uic) it uses. Only Core, Gui,
# Widgets, Test, the windows and offscreen platforms (the latter, for the widget tests, needs
# the bundled FreeType), the Windows styles and the ico image format are built.
#   scripts/build-qt-mingw.sh        prints the Qt prefix on stdout (everything else on stderr)
#   JOBS=N                           parallel compile jobs (default: all cores)
# The result is cached under ${XDG_CACHE_HOME:-~/.cache}/quendrix/qt6-mingw-w64/, keyed by the
# Qt version and this script's content: a second run costs nothing, a changed recipe rebuilds.
set -euo pipefail
script=$(readlink -f "$0")
jobs=${JOBS:-$(nproc)}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/quendrix/qt6-mingw-w64

say() { echo "build-qt-mingw: $*" >&2; }
die() { say "$*"; exit 1; }

debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) ||
    die "qt6-base-dev is not installed: run scripts/install-deps.sh windows"
qt_version=${debian_version%%+*}
key="$qt_version-$(sha256sum "$script" | cut -c1-12)"
prefix="$cache_root/$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source perl flock; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: run scripts/install-deps.sh windows"
done

mkdir -p "$cache_root"
# Two builds at once (make windows in two trees) would trample each other's work folder.
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        die "needs root or sudo for: $*"
    fi
}

# apt-get source needs the archive's source lines: the machine's own deb lines, as deb-src.
ensure_source_lines() {
    apt-get source --print-uris "qt6-base=$debian_version" >/dev/null 2>&1 && return 0
    local list=/etc/apt/sources.list.d/quendrix-deb-src
    say "adding the archive's source lines ($list.*)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee "$list.sources" >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed 's/^deb /deb-src /' | as_root tee "$list.list" >/dev/null
    fi
    as_root apt-get update -qq
}

work="$cache_root/work-$key"
rm -rf "$work"
mkdir -p "$work"
started=$(date +%s)

ensure_source_lines
say "fetching Debian's qt6-base $debian_version source"
version_to_fetch=$debian_version
if ! apt-get source --print-uris "qt6-base=$debian_version" >/dev/null 2>&1; then
    # The archive moved on: any Debian revision of the same upstream Qt fits the host tools.
    version_to_fetch=""
fi
(cd "$work" && apt-get source -qq "qt6-base${version_to_fetch:+=$version_to_fetch}" \
    >"$work/source.log" 2>&1) || { cat "$work/source.log" >&2; die "apt-get source failed"; }
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -x "$source_dir/configure" ] || die "no qtbase source tree in $work"
fetched=$(date +%s)

mkdir -p "$prefix"
toolchain="$prefix/mingw-w64-x86_64.cmake"
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# What the program needs and nothing else. Three switches are needed by this source:
# tabletevent (Debian drops the wintab sources), direct2d with directwrite3 (Qt 6.4 links the
# DirectWrite font database only with Direct2D), androiddeployqt (Debian's cross-build patch
# turns it on).
build="$work/build"
mkdir -p "$build"
say "configuring (log: $build/configure.log)"
(cd "$build" && "$source_dir/configure" -prefix "$prefix" -release -shared \
    -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -no-glib -no-zstd -no-pkg-config -qt-freetype -no-fontconfig \
    -qt-zlib -qt-libpng -no-libjpeg -no-gif -qt-pcre -qt-harfbuzz \
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
    -no-feature-printsupport -no-feature-vulkan -no-feature-tabletevent \
    -no-feature-direct2d -no-feature-directwrite3 -no-feature-androiddeployqt \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$build/configure.log" 2>&1) ||
    { tail -n 60 "$build/configure.log" >&2; die "configure failed"; }
configured=$(date +%s)

say "building with $jobs jobs (log: $build/build.log)"
# Qt's headers redeclare many functions without dllimport under mingw: about a thousand
# harmless warnings, kept out of the log's tail.
cmake --build "$build" --parallel "$jobs" >"$build/build.log" 2>&1 ||
    { grep -v 'redeclared without dllimport' "$build/build.log" | tail -n 60 >&2; die "build failed"; }
built=$(date +%s)
cmake --install "$build" >"$build/install.log" 2>&1 ||
    { tail -n 30 "$build/install.log" >&2; die "install failed"; }

[ -f "$prefix/bin/Qt6Widgets.dll" ] && [ -f "$prefix/plugins/platforms/qwindows.dll" ] ||
    die "the install lacks Qt6Widgets.dll or qwindows.dll"
finished=$(date +%s)
say "fetch $((fetched - started)) s, configure $((configured - fetched)) s," \
    "build $((built - configured)) s, install $((finished - built)) s;" \
    "$(du -sh "$prefix" | cut -f1) in $prefix"
touch "$prefix/.complete"
# The build tree is large and no longer needed; so are Qts of older recipes.
rm -rf "$work"
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} +
echo "$prefix"

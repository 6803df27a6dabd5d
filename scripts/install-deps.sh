#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and that are missing.
#   scripts/install-deps.sh run|test|package|bench|windows
set -eu
build_packages="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
    libxkbcommon-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev
    libfontconfig-dev zlib1g-dev libisal-dev libwayland-dev libwayland-bin"
# Qt's own Japanese texts, for the widgets Qt draws itself (the folder chooser).
run_packages="qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n"
test_packages="xvfb xauth x11-xserver-utils xdotool xclip imagemagick pngcheck xcompmgr python3
    python3-xlib x11-utils g++-mingw-w64-x86-64 wine wine64 openbox picom
    xserver-xorg-core xserver-xorg-video-dummy
    sway xwayland dbus pipewire xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
    kwin-wayland grim qt6-wayland clang-format dosfstools fusefat
    gnome-shell xdg-desktop-portal-gnome libglib2.0-bin"
package_packages="dpkg-dev file binutils desktop-file-utils appstream librsvg2-bin"
bench_packages="scrot time gnome-screenshot kde-spectacle"
# The Windows build: mingw-w64, what scripts/build-qt-mingw.sh needs to build Qt from Debian's
# source with the host tools of Debian's own Qt, NSIS for the installer, and Debian's
# translations, whose Japanese texts of Qt's the Windows folder takes; yasm and autotools for
# scripts/build-isal-mingw.sh.
windows_packages="g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 ninja-build
    dpkg-dev xz-utils perl libz-mingw-w64-dev libz-mingw-w64 qt6-base-dev-tools nsis
    qt6-translations-l10n libisal-dev yasm autoconf automake libtool"

case "${1:-run}" in
run) wanted="$build_packages $run_packages" ;;
test) wanted="$build_packages $run_packages $test_packages $package_packages $windows_packages" ;;
package) wanted="$build_packages $package_packages" ;;
bench) wanted="$build_packages $run_packages $test_packages $bench_packages" ;;
windows) wanted="$build_packages $windows_packages" ;;
*) echo "usage: $0 run|test|package|bench|windows" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "These Debian packages are missing and neither root nor sudo is at hand:$missing" >&2
    exit 1
fi
echo "Installing:$missing"
# wine is built for i386 as well; Debian's wine package works without that architecture.
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
# --no-upgrade: installing must not move dpkg, perl and the like to newer point releases.
$sudo apt-get install -y -qq --no-install-recommends --no-upgrade $missing

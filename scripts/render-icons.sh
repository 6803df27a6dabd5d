#!/usr/bin/env bash
# Renders the program's icons from the vector sources in assets/:
#   assets/Morvessa.ico                               16 to 256 px, for the window and Windows
#   assets/icons/hicolor/<n>x<n>/apps/quendrix.png    for the Linux desktop
#   assets/icons/hicolor/scalable/apps/quendrix.svg
# Needs rsvg-convert (librsvg2-bin) and ImageMagick. The rendered files are committed; run this
# again after changing either SVG.
set -eu
assets=$(cd "$(dirname "$0")/../assets" && pwd)
sizes="16 24 32 48 64 128 256"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in $sizes; do
    # The small sizes have a cut of their own whose lines fall on whole pixels there.
    source=$assets/quendrix.svg
    [ "$size" -le 24 ] && source=$assets/quendrix-small.svg
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$work/$size.png" "$source"
    target=$assets/icons/hicolor/${size}x${size}/apps
    mkdir -p "$target"
    # -strip: no time stamps in the files, so an unchanged icon renders to the same bytes.
    convert "$work/$size.png" -strip "PNG32:$target/quendrix.png"
done
mkdir -p "$assets/icons/hicolor/scalable/apps"
cp "$assets/quendrix.svg" "$assets/icons/hicolor/scalable/apps/quendrix.svg"

images=""
for size in $sizes; do
    images="$images $work/$size.png"
done
# shellcheck disable=SC2086
convert $images -strip "$assets/Morvessa.ico"
identify "$assets/Morvessa.ico"

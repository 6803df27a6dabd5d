#!/usr/bin/env bash
# Shows the program as a user sees it on a desktop and saves a picture of the whole screen:
#   scripts/screenshot.sh [program] [output.png]
# It runs on an Xvfb of its own, with a desktop picture and a compositor (xcompmgr), so the
# almost transparent interior of the frame shows what lies beneath, as it does on a real desktop.
# The program gets a fresh settings folder that puts the frame where its bar has room above it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inside-xvfb" ]; then
    program=$(realpath "${1:-$here/build/quendrix}")
    output=${2:-$here/docs/screenshot.png}
    [ -x "$program" ] || { echo "No program at $program: build it first (make build)." >&2; exit 1; }
    for tool in Xvfb xcompmgr convert import xdotool; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh test" >&2; exit 1; }
    done
    /usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "python3-xlib is missing." >&2; exit 1; }
    # The bar's texts are Japanese; without this font they come out as empty boxes.
    fc-list :lang=ja | grep -q . || { echo "No Japanese font: install fonts-ipafont-gothic." >&2; exit 1; }
    mkdir -p "$(dirname "$output")"
    output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
    export XVFB_SCREEN=1600x900x24
    exec "$here/tests/run_with_xvfb.sh" "$0" --inside-xvfb "$program" "$output"
fi

program=$2
output=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A calm desktop with a document window on it: the part of the document inside the red border
# is what a capture would save, and the see-through interior shows exactly that.
font=$(fc-match -f '%{file}' 'DejaVu Sans')
convert -size 1600x900 gradient:"#2f3d4f"-"#7f94aa" \
    -fill "#f3f1ec" -stroke "#b9c2cc" -draw "roundrectangle 200,80 1400,870 6,6" \
    -fill "#dfe4ea" -stroke none -draw "rectangle 201,81 1399,120" \
    -font "$font" -pointsize 17 -fill "#3a4350" -draw "text 220,107 'Quarterly report.odt'" \
    -fill "#2b5f8f" -pointsize 34 -draw "text 330,290 'Sales by region'" \
    -fill "#4d5663" -pointsize 18 \
    -draw "text 330,340 'North and West grew for the third quarter in a row, while the'" \
    -draw "text 330,368 'South held steady. The chart below compares the four regions.'" \
    -fill "#4f8fc9" -draw "rectangle 380,660 470,760" \
    -fill "#e07b39" -draw "rectangle 520,530 610,760" \
    -fill "#5aa469" -draw "rectangle 660,600 750,760" \
    -fill "#b55d9a" -draw "rectangle 800,480 890,760" \
    -stroke "#7a838f" -draw "line 350,761 1250,761" \
    "$work/desktop.png"
# The desktop picture as the root's background, announced in _XROOTPMAP_ID and _XSETROOT_ID where
# xcompmgr looks for it, and kept after this client leaves. Debian's python3-xlib lives with
# /usr/bin/python3, whatever python3 comes first on the PATH.
convert "$work/desktop.png" -depth 8 "bgra:$work/desktop.bgra"
/usr/bin/python3 - "$work/desktop.bgra" <<'PYTHON'
import sys
from Xlib import X, Xatom, display
d = display.Display()
screen = d.screen()
root = screen.root
width, height = screen.width_in_pixels, screen.height_in_pixels
data = open(sys.argv[1], "rb").read()
pixmap = root.create_pixmap(width, height, screen.root_depth)
gc = pixmap.create_gc()
rows = 32  # each PutImage below the core protocol's request limit
for top in range(0, height, rows):
    count = min(rows, height - top)
    pixmap.put_image(gc, 0, top, width, count, X.ZPixmap, screen.root_depth, 0,
                     data[top * width * 4:(top + count) * width * 4])
for name in ("_XROOTPMAP_ID", "_XSETROOT_ID"):
    root.change_property(d.intern_atom(name), Xatom.PIXMAP, 32, [pixmap.id])
root.change_attributes(background_pixmap=pixmap)
root.clear_area()
d.set_close_down_mode(X.RetainPermanent)
d.sync()
PYTHON

xcompmgr 2>/dev/null &
pids+=($!)
# The compositor owns _NET_WM_CM_S0 once it runs; the frame must be mapped after that.
for _ in $(seq 50); do
    /usr/bin/python3 -c 'from Xlib import display
d = display.Display()
raise SystemExit(d.get_selection_owner(d.intern_atom("_NET_WM_CM_S0")) == 0)' && break
    sleep 0.1
done
kill -0 "${pids[-1]}" || { echo "xcompmgr did not start." >&2; exit 1; }

# The frame over the document, with room above it for the bar.
mkdir -p "$work/config/Morvessa"
cat >"$work/config/Morvessa/Quendrix.conf" <<'EOF'
[General]
width=1000
height=600
x=297
y=214
sizeMode=preset
EOF

XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$program" &
pids+=($!)
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Quendrix' >/dev/null 2>&1 && break
    sleep 0.1
done
# Time for the first paint and for the compositor to draw it.
sleep 1
import -window root "$output"
echo "Saved $output"

#!/usr/bin/env bash
# The command line's answers, a line a case: its exit status, hashes of standard output and
# standard error, and of the file it wrote (size, decoded pixels, bytes). Run it before and after
# a change that must keep every output and diff the two lists. So that runs compare, the program
# runs under an Xvfb of its own over a fixed picture, in an environment of only what this script
# sets, with its home and settings folder in a temporary folder; that folder's path prints as
# <TMP>, a time stamp in a name as <STAMP>, and the date and time in a file's "Creation Time"
# chunk as <TIME> (its offset from UTC is kept).
#   bench/reference_cli.sh <build>/quendrix [--texts] > cli.txt
# With --texts the normalised output and error texts follow each line, to see what differs.
set -u
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 <build>/quendrix [--texts]" >&2
    exit 2
fi
program=$(realpath "$1")
show_texts=${2:-}
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The screen: 1280 x 720, blocks of flat colour, ramps and noise, the same on every run.
/usr/bin/env python3 - "$work/desktop.ppm" <<'EOF'
import sys
width, height = 1280, 720
picture = bytearray(b"P6 %d %d 255\n" % (width, height))
for y in range(height):
    row = bytearray(width * 3)
    for x in range(width):
        block = (x // 40 + y // 30 * 3) % 4
        if block == 0:
            pixel = (236, 236, 240)
        elif block == 1:
            pixel = (x & 0xFF, (y * 3) & 0xFF, 90)
        else:
            value = ((x * 2654435761) ^ (y * 40503)) & 0xFFFFFFFF
            value = ((value ^ (value >> 15)) * 0x2C1B3C6D) & 0xFFFFFFFF
            pixel = (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)
        row[x * 3:x * 3 + 3] = bytes(pixel)
    picture += row
open(sys.argv[1], "wb").write(picture)
EOF

# -noreset: the server keeps the root's picture when its last client leaves. -displayfd: the
# server picks a free display itself.
mkfifo "$work/display_fd"
Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset -nolisten tcp 3>"$work/display_fd" \
    >/dev/null 2>"$work/xvfb.log" &
xvfb_pid=$!
display_number=""
read -r -t 20 display_number <"$work/display_fd"
if [ -z "$display_number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
display=":$display_number"

# The picture becomes the root window's background, which the server shows by itself. display
# exits with 1 even when it worked: the picture read back is what counts.
DISPLAY=$display display -window root "$work/desktop.ppm" 2>/dev/null
desktop=$(convert "$work/desktop.ppm" -depth 8 rgb:- | sha256sum | cut -c1-64)
on_screen=$(DISPLAY=$display import -window root -depth 8 rgb:- | sha256sum | cut -c1-64)
if [ "$desktop" != "$on_screen" ]; then
    echo "the root window does not show the picture" >&2
    exit 1
fi
echo "desktop_picture $desktop"

# A PNG's bytes with the "Creation Time" chunk's date and time (and so its checksum) masked:
# they change with every run, their form and offset must not. Other bytes are hashed as they are.
mask_time='
import hashlib, re, sys
data = open(sys.argv[1], "rb").read()
kept = data
if data[:8] == b"\x89PNG\r\n\x1a\n":
    kept, i = bytearray(data[:8]), 8
    while i + 12 <= len(data):
        length = int.from_bytes(data[i:i + 4], "big")
        chunk = data[i:i + 12 + length]
        if chunk[4:8] == b"tEXt" and chunk[8:22] == b"Creation Time\0":
            chunk = re.sub(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", b"<TIME>", chunk[:-4])
        kept += chunk
        i += 12 + length
    kept += data[i:]
print(hashlib.sha256(kept).hexdigest())
'

normalise() {
    sed -e "s|$work|<TMP>|g" -e 's/[0-9]\{8\}_[0-9]\{6\}/<STAMP>/g' "$1"
}

describe_file() {
    local size pixels=none bytes
    if size=$(identify -format '%wx%h' "$1" 2>/dev/null); then
        pixels=$(convert "$1" -depth 8 rgb:- | sha256sum | cut -c1-64)
    else
        size=none
    fi
    bytes=$(python3 -c "$mask_time" "$1")
    echo "size=$size pixels=$pixels bytes=$bytes"
}

store_folder() {
    mkdir -p "$work/config/Morvessa"
    printf '[General]\noutputFolder=%s\n' "$1" >"$work/config/Morvessa/Quendrix.conf"
}

# Per case, reset after it: whether the display is there, and the settings store.
case_display=$display

# run_case NAME WRITES ARGS...: WRITES is the file the case writes, "-" for standard output, a
# folder whose PNG it is (named in the line, as normalised), or "" for none.
run_case() {
    local name=$1 writes=$2
    shift 2
    local display_env=()
    [ -z "$case_display" ] || display_env=(DISPLAY="$case_display")
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work/runtime" TZ=Asia/Kolkata LC_ALL=C.UTF-8 "${display_env[@]}" \
        timeout 60 "$program" "$@" >"$work/stdout" 2>"$work/stderr"
    local status=$?
    local out err file
    if [ "$writes" = "-" ]; then
        out=$(python3 -c "$mask_time" "$work/stdout")
    else
        out=$(normalise "$work/stdout" | sha256sum | cut -c1-64)
    fi
    err=$(normalise "$work/stderr" | sha256sum | cut -c1-64)
    file="file=none"
    if [ "$writes" = "-" ]; then
        file="file=stdout $(describe_file "$work/stdout")"
    elif [ -d "$writes" ]; then
        local found=("$writes"/*.png)
        if [ -e "${found[0]}" ]; then
            file="file=$(echo "${found[0]}" | normalise /dev/stdin) count=${#found[@]}"
            file="$file $(describe_file "${found[0]}")"
        fi
    elif [ -n "$writes" ] && [ -e "$writes" ]; then
        file="file=$(echo "$writes" | normalise /dev/stdin) $(describe_file "$writes")"
    fi
    echo "$name exit=$status stdout=$out stderr=$err $file"
    if [ "$show_texts" = "--texts" ]; then
        [ "$writes" = "-" ] || normalise "$work/stdout" | sed 's/^/    out: /'
        normalise "$work/stderr" | sed 's/^/    err: /'
    fi
    case_display=$display
    rm -rf "$work/config"
}

out=$work/out
mkdir -p "$out"
printf 'not a picture\n' >"$out/existing.png"
printf 'a file where a folder should be\n' >"$work/blocker"

# Help, version and malformed command lines: texts and exit statuses only.
run_case help "" --help
run_case version "" --version
run_case help_beside_capture "" --capture 0,0,10,10 --help
run_case output_without_capture "" --output "$out/never.png"
run_case box_three_numbers "" --capture 1,2,3
run_case box_zero_width "" --capture 0,0,0,10 --output "$out/never.png"
run_case box_too_tall "" --capture 0,0,10,16385
run_case box_position_overflow "" --capture 2147483640,0,10,10
run_case capture_twice "" --capture 0,0,10,10 --capture 0,0,20,20
run_case output_empty "" --capture 0,0,10,10 --output=
run_case unexpected_argument "" --capture 0,0,10,10 stray
# These two start the windowed program, which refuses what Qt left over.
run_case unknown_option "" --bogus
run_case stray_argument "" stray

# Captures: the file's pixels and bytes, and the path printed.
run_case capture_to_file "$out/exact.png" --capture 100,50,320,200 --output "$out/exact.png"
run_case capture_whole_screen "$out/whole.png" --capture 0,0,1280,720 --output "$out/whole.png"
run_case capture_to_stdout - --capture 33,21,64,48 --output -
run_case capture_spaces_and_signs "$out/signs.png" --capture " +5 , -0 ,10, 10" \
    --output "$out/signs.png"
run_case capture_partly_off_screen "$out/partly.png" --capture -10,-20,50,40 \
    --output "$out/partly.png"
run_case capture_off_screen "$out/off.png" --capture 5000,5000,16,16 --output "$out/off.png"
run_case capture_new_folders "$work/new/a/b/c.png" --capture 1,2,30,20 --output "$work/new/a/b/c.png"
store_folder "$work/shots/deep/er"
run_case capture_stored_folder "$work/shots/deep/er" --capture 200,100,90,60
run_case capture_default_folder "$work/home/Pictures/Screenshots" --capture 640,360,80,45
# Through Qt's own grabber, as any toolkit option asks.
run_case capture_toolkit_route "$out/toolkit.png" -platform xcb --capture 100,50,320,200 \
    --output "$out/toolkit.png"

# Failures: nothing may be written or replaced.
run_case output_exists "$out/existing.png" --capture 0,0,10,10 --output "$out/existing.png"
run_case output_below_file "" --capture 0,0,10,10 --output "$work/blocker/x.png"
run_case output_unwritable_folder "" --capture 0,0,10,10 --output /proc/quendrix.png
store_folder "$work/blocker/sub"
run_case stored_folder_below_file "" --capture 0,0,10,10
case_display=""
run_case no_display "" --capture 0,0,10,10 --output "$out/never.png"

# Everything the cases left, hidden files included: a failed write must leave nothing behind.
(cd "$work" && find out new shots home blocker | sort) >"$work/left"
echo "files_left $(normalise "$work/left" | sha256sum | cut -c1-64)"
if [ "$show_texts" = "--texts" ]; then
    normalise "$work/left" | sed 's/^/    /'
fi

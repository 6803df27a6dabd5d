#!/usr/bin/env bash
# Compiles the Qt glue of the Windows build for syntax only, with the mingw-w64 compiler
# against Debian's Qt headers: Q_OS_WIN is then defined, so the nativeEvent signature, the
# winId() cast and the reading of MSG through the Win32 layer are checked here.
# Debian has no Qt built for mingw, so nothing is linked.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
cxx=${MINGW_QT_CXX:-x86_64-w64-mingw32-g++-posix}
cd "$source_dir" || exit 1

command -v "$cxx" >/dev/null 2>&1 || { echo "$cxx is missing: run scripts/install-deps.sh test"; exit 1; }
qt_flags=$(pkg-config --cflags Qt6Widgets) || { echo "pkg-config finds no Qt6Widgets"; exit 1; }
# shellcheck disable=SC2206
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes -DUNICODE -D_UNICODE
    -I"$source_dir" $qt_flags)
for folder in platform png saving settings capture_frame control_panel cli; do
    flags+=(-I"$source_dir/$folder")
done

# Without Q_OS_WIN the check would pass while looking at the other platforms' branches.
probe=$(mktemp --suffix=.cpp)
trap 'rm -f "$probe"' EXIT
printf '#include <QtGlobal>\n#ifndef Q_OS_WIN\n#error Q_OS_WIN is not defined\n#endif\n' >"$probe"
"$cxx" "${flags[@]}" "$probe" || { echo "the mingw compiler does not see a Windows target"; exit 1; }

# The sources that call the Win32 layer and the Windows-only files the build picks for WIN32;
# any other source that gains a Q_OS_WIN branch joins on its own.
files=(startup.cpp capture_frame/capture_frame.cpp capture_frame/capture_frame_mouse.cpp
    platform/windows/screen_grabber_windows.cpp saving/file_claim_windows.cpp
    platform/windows/window_position_windows.cpp)
while IFS= read -r file; do
    file=${file#./}
    [[ " ${files[*]} " == *" $file "* ]] || files+=("$file")
done < <(find . \( -name '.git' -o -name 'build*' -o -name 'tests' \) -prune -o -name '*.cpp' \
    -print | sort | xargs -r grep -l 'Q_OS_WIN')

# One compiler per file, side by side; each file's messages are printed together.
log_dir=$(mktemp -d)
trap 'rm -f "$probe"; rm -rf "$log_dir"' EXIT
pids=()
for i in "${!files[@]}"; do
    "$cxx" "${flags[@]}" "${files[$i]}" >"$log_dir/$i.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!files[@]}"; do
    if wait "${pids[$i]}"; then
        echo "ok   ${files[$i]}"
    else
        echo "FAIL ${files[$i]}"
        cat "$log_dir/$i.log"
        failed=$((failed + 1))
    fi
done
echo "$((${#files[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]

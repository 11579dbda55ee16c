#!/usr/bin/env bash
# Makes the README's picture of the viewer, docs/lvview.png (or the path
# given): a slide library built from the example slides, opened in lvview
# on a virtual X screen (Xvfb), and the viewer's window captured once it is
# shown and its thumbnails are drawn. Installs what it needs (as root, with
# apt-get) and builds what is missing.
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/lvview.png}
build=${BUILD_DIR:-build}
entry=SAILBOAT

. scripts/setup.sh
install_missing_packages cmake make g++ pkg-config qtbase5-dev libqt5svg5-dev libuchardet-dev libicu-dev \
    fonts-dejavu-core fonts-wqy-microhei xvfb x11-utils imagemagick

# The tool, the viewer and the example slides; a build tree of its own is
# made without the tests, which need more than a picture does.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
fi
cmake --build "$build" -j"$(nproc)" --target lvimages lvview examples
lvimages=$build/tools/lvimages
lvview=$build/viewer/lvview

work=$(mktemp -d)
xvfb_pid=
viewer_pid=
# Ends the viewer and the X server this script started, by their ids.
stop() {
    if [ -n "$1" ] && kill "$1" 2>/dev/null; then
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$viewer_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

library=$work/examples.slb
"$lvimages" build "$library" "$build"/examples/*.sld --quiet

# Xvfb picks a free display itself and writes its number once it takes
# connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "screenshot: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not take connections within 10 seconds" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# Without a window manager the window keeps the geometry it asks for: Qt's
# -geometry gives it most of the screen. The viewer remembers its recent
# files and choices; its settings go to the work folder, not the user's.
XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$lvview" -geometry 1200x740+0+0 "$library" "$entry" 2>"$work/lvview.log" &
viewer_pid=$!

# The viewer's top-level window, once it is mapped: the first window named
# for lvview in the tree whose map state is viewable.
window=
for _ in $(seq 300); do
    kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/lvview.log" >&2; echo "screenshot: lvview ended early" >&2; exit 1; }
    for id in $(xwininfo -root -tree | grep -i 'lvview' | awk '{print $1}'); do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            window=$id
            break
        fi
    done
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: no lvview window was shown within 30 seconds" >&2; exit 1; }

# Thumbnails are drawn in the background after the window shows.
sleep 3
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "$output"

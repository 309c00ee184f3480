#!/usr/bin/env bash
# Installs what is needed, builds, and shows video in a Pellora window:
#
#     ./demo.sh [OPTION…] [SOURCE…]
#
# A source is a file or the address of a camera, such as rtsp://192.0.2.7/live or rtsp://NAME:PASSWORD@HOST/PATH; up to
# nine make a wall of 1, 4 or 9 panes. Without one, real footage from Debian packages plays in nine panes. An address
# onvif://NAME:PASSWORD@HOST is a device that is asked for its streams.
#
#     --cameras N    1 to 9 simulated cameras; they send the files given, or that footage
#     --channels N   the first N channels of each address (default: 1)
#     --stream N     which stream of each channel: 0 the largest picture (default), 1 a smaller one, 2
#     --discover     show nothing: list the ONVIF devices that answer on the network, or with addresses their channels;
#                    --interface IP asks through that address of this machine, --at HOST:PORT there instead
#     --stay         leave the window open until it is closed
#     --seconds N    on the virtual display: play for so long (default: 8)
#     --split N, --size WxH, --once, --rules, --library PATH: as the demo host's --help explains
#
# In the window a click selects a pane; the bar below pauses it, steps, seeks by dragging, and has its sound and volume. S stops
# and starts the selected camera, Q quits; --help of the demo host lists all keys. Without a display, and without --stay, a
# virtual one is used: it plays for some seconds and leaves demo.png here, and ends with 1 when nothing was shown. Complete on
# a bare Debian 12 (as root or with sudo), and quick the second time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

source "$root/tools/arguments.sh"

stay=no
seconds=8
cameras=no
addresses=no
discover=no
options=()
reach=()
sources=()
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help) show_help ;;
    --stay) stay=yes ;;
    --seconds)
        require_seconds "${2:-}"
        seconds="$2"
        shift
        ;;
    --cameras)
        require_cameras "${2:-}"
        cameras=yes
        options+=("$1" "$2")
        shift
        ;;
    --discover) discover=yes ;;
    --interface | --at)
        [ $# -ge 2 ] || wrong "$1 needs a value."
        reach+=("$1" "$2")
        shift
        ;;
    --split | --size | --library | --channels | --stream)
        [ $# -ge 2 ] || wrong "$1 needs a value."
        options+=("$1" "$2")
        shift
        ;;
    --once | --rules) options+=("$1") ;;
    rtsp://* | rtsps://* | http://* | https://* | onvif://* | file://*)
        addresses=yes
        sources+=("$1")
        ;;
    *)
        if [ -e "$1" ]; then
            # Wine's Z: is the whole file system.
            sources+=("Z:$(realpath "$1")")
        else
            refuse "$1"
        fi
        ;;
    esac
    shift
done
[ "$cameras" = no ] || [ "$addresses" = no ] || wrong "--cameras makes cameras of files; an address is one already."
[ "$discover" = no ] || [ ${#options[@]} -eq 0 ] || wrong "--discover takes no other option."
[ "$discover" = yes ] || [ ${#reach[@]} -eq 0 ] || wrong "--interface and --at belong to --discover."
cd "$root"

if [ "$discover" = yes ]; then
    tools/install-packages.sh build run
    tools/build.sh mingw-release -- pellora_discover
    exec tools/with-wine.sh tools/wine-run.sh build/mingw-release/bin/PelloraDiscover.exe "${reach[@]}" "${sources[@]}"
fi
tools/install-packages.sh build run
tools/build.sh mingw-release -- pellora_demo
if [ ${#sources[@]} -eq 0 ]; then
    footage="$(tools/footage.sh)"
    while IFS= read -r file; do sources+=("Z:$file"); done <<<"$footage"
    [ "$cameras" = yes ] || options=(--split 9 "${options[@]}")
fi

bin="$root/build/mingw-release/bin"
if [ -n "${DISPLAY:-}" ] || [ "$stay" = yes ]; then
    exec tools/with-display.sh tools/with-wine.sh tools/wine-run.sh "$bin/PelloraDemo.exe" "${options[@]}" "${sources[@]}"
fi

rm -f demo.png
PELLORA_SCREEN=1300x810x24 tools/with-display.sh tools/with-wine.sh tools/demo-screenshot.sh "$seconds" "$root/demo.png" \
    "$bin/PelloraDemo.exe" "${options[@]}" "${sources[@]}"
echo "The demo host played for $seconds seconds; its screenshot: $root/demo.png"

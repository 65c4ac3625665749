#!/usr/bin/env bash
# Plays tour.script in the game's window under a virtual display, with X's own pointer and
# keyboard driven by xdotool, and leaves a picture of each screen in docs/screens/.
#
#   tools/window-tour/run.sh [GAME] [WxH]      (defaults: build/app/hehua, 800x450)
# TOUR_DISPLAY=:N uses that display number for its virtual display (default: one picked at random).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
game="${1:-$here/build/app/hehua}"
size="${2:-800x450}"
width="${size%x*}"
display="${TOUR_DISPLAY:-:$((90 + RANDOM % 100))}"
work="$(mktemp -d)"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
sleep 1
cd "$here"
window=""
click() {
  [ -n "$window" ] || window="$(xdotool search --sync --name Hehua | head -1)"
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  xdotool click 1
}
# The game says what to do on its output, one line at a time.
"$game" --size "$size" --store "$work/store.db" --script tools/window-tour/tour.script |
  while read -r word a b; do
    case "$word" in
      CLICK) x="${a#(}"; x="${x%,}"; y="${b%)}"; click "${x%.*}" "${y%.*}" ;;
      TYPE) xdotool type --delay 80 "$a" ;;
      ADSHOWN)
        # The advertisement's close button: 72 reference units in the upper right corner.
        if [ "$a" = true ]; then
          s=$(awk -v w="$width" 'BEGIN { print w / 1280 }')
          click "$(awk -v w="$width" -v s="$s" 'BEGIN { printf "%d", w - 52 * s }')" "$(awk -v s="$s" 'BEGIN { printf "%d", 52 * s }')"
        fi ;;
      QUIT) echo "tour done" ;;
      *) echo "$word $a $b" ;;
    esac
  done
status="${PIPESTATUS[0]}"
exit "$status"

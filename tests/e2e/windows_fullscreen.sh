#!/usr/bin/env bash
# Full screen under Wine on an 800 x 600 screen, where the display mode switch
# to 800 x 600 at 32 bits succeeds: Return answers Yes; the window covers the
# screen at 0, 0 without a caption; the loading bar, when a screenshot catches
# it, is exactly right; then the scene: the background picture of data/107.tga
# fills the screen the right way up and the picture animates; F12 ends the
# program with exit code 0.
#   windows_fullscreen.sh PREFIX BUILD_WIN_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
demo=$2/wobix.exe
data=$3/data
win_require_prefix
[ -f "$demo" ] || win_fail "$demo is missing (scripts/build-windows)"
win_start_xvfb 800x600

win_run "$demo"
win_answer yes
window=$(win_find '^Happy Birthday 2 Zelmor and Gulve!$' 20)
win_absent '^Damn$' || win_fail "the display mode switch failed on an 800 x 600 screen"
read -r x y w h < <(win_geometry "$window")
[ "$x $y $w $h" = "0 0 800 600" ] || win_fail "full screen window at $x, $y, $w x $h; expected 0, 0, 800 x 600"
win_ok "Return answers Yes: the window covers the 800 x 600 screen"

# Classifies a screenshot: "loading STEP", "scene", or a failure for a loading
# frame whose bar is wrong. The bar spans columns 50..749 and rows 349..370
# (y downward); columns left of X = step / 22 * 700 + 50 are white, the rest
# grey (128), black around it.
classify() {
  "$WIN_PYTHON" - "$1" <<'PYTHON'
import math, sys
import numpy as np
from windows_shots import load_xwd
shot = load_xwd(sys.argv[1]).astype(int)
BLACK, WHITE, GREY = [0, 0, 0], [255, 255, 255], [128, 128, 128]
def eq(p, c): return list(p) == c
# Only the bar and black: a loading frame.
if not (eq(shot[360, 745], GREY) and eq(shot[340, 745], BLACK) and eq(shot[360, 20], BLACK)):
    print("scene"); sys.exit(0)
row = shot[360]
grey = [x for x in range(50, 750) if eq(row[x], GREY)]
first = grey[0]
bad = []
if not (eq(row[49], BLACK) and eq(row[750], BLACK)): bad.append("the bar does not span columns 50 to 749")
if any(not eq(row[x], WHITE) for x in range(50, first)): bad.append("not white left of column %d" % first)
if any(not eq(row[x], GREY) for x in range(first, 750)): bad.append("not grey right of column %d" % first)
band = shot[349:371, 50:750]
if (band.sum(axis=2) == 0).any(): bad.append("black inside rows 349 to 370")
if shot[348, 50:750].any() or shot[371, 50:750].any(): bad.append("the bar spills out of rows 349 to 370")
if shot[:340].any() or shot[380:].any(): bad.append("something besides the bar is drawn")
steps = [s for s in range(22) if first == math.ceil(s / 22 * 700 + 50 - 0.5)]
if not steps: bad.append("the white part ends at column %d, which no step gives" % first)
if bad:
    print("wrong loading frame: " + "; ".join(bad), file=sys.stderr); sys.exit(1)
print("loading %d" % steps[0])
PYTHON
}

loading_seen=""
scene_seen=0
for _ in $(seq 1 300); do
  win_alive || win_fail "the program ended during start-up"
  win_grab "$WIN_DIR/poll.xwd"
  kind=$(classify "$WIN_DIR/poll.xwd") || win_fail "a broken loading frame"
  case $kind in
    loading*) loading_seen="$loading_seen ${kind#loading }" ;;
    scene)
      # The scene proper: not a black screen of the start.
      if [ -n "$loading_seen" ] || [ "$scene_seen" -gt 0 ] || "$WIN_PYTHON" -c "
import sys, windows_shots
sys.exit(0 if windows_shots.load_xwd('$WIN_DIR/poll.xwd').mean() > 20 else 1)"; then
        scene_seen=$((scene_seen + 1))
      fi
      ;;
  esac
  [ "$scene_seen" -ge 2 ] && break
  sleep 0.1
done
[ "$scene_seen" -ge 2 ] || win_fail "the scene did not start within 30 s"
if [ -n "$loading_seen" ]; then
  win_ok "loading frames caught at steps$loading_seen, each bar exact"
else
  echo "note: no screenshot caught a loading frame (the loading was too quick)"
fi

sleep 1
win_grab "$WIN_DIR/a.xwd"
sleep 0.7
win_grab "$WIN_DIR/b.xwd"
win_alive || win_fail "the program ended while running the scene"
"$WIN_PYTHON" - "$WIN_DIR/a.xwd" "$WIN_DIR/b.xwd" "$data/107.tga" <<'PYTHON' || win_fail "scene checks"
import sys
import numpy as np
from windows_shots import load_xwd
a = load_xwd(sys.argv[1]).astype(float)
b = load_xwd(sys.argv[2]).astype(float)
assert a.shape == (600, 800, 3), a.shape
tga = np.fromfile(sys.argv[3], dtype=np.uint8)[18:18 + 800 * 600 * 3].reshape(600, 800, 3)
upright = tga[::-1, :, ::-1].astype(float)  # stored bottom row first, blue green red
flipped = upright[::-1]
# The darker of the two shots keeps most of the particles' glow out; the
# blocks lie left of the photos and above the strips.
darker = np.minimum(a, b)
def blocks(image):
    return np.array([image[y:y + 24, x:x + 24].mean(axis=(0, 1)) for x in range(8, 440, 48) for y in range(8, 520, 48)])
shown = blocks(darker)
error_upright = np.abs(shown - blocks(upright)).mean()
error_flipped = np.abs(shown - blocks(flipped)).mean()
failures = 0
def check(name, ok, detail):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
    failures += 0 if ok else 1
check("the background of data/107.tga fills the screen", error_upright < 24, "mean block error %.1f" % error_upright)
if np.abs(blocks(upright) - blocks(flipped)).mean() > 8:
    check("the background the right way up", error_upright < error_flipped / 2,
          "error %.1f upright, %.1f upside down" % (error_upright, error_flipped))
changed = (np.abs(a - b).sum(axis=2) > 0)[::4, ::4].sum()
check("the picture animates", changed > 100, "%d sampled pixels changed in 0.7 s" % changed)
sys.exit(1 if failures else 0)
PYTHON
# WIN_SHOT=FILE.png keeps the first scene shot.
if [ -n "${WIN_SHOT:-}" ]; then convert "xwd:$WIN_DIR/a.xwd" "$WIN_SHOT"; fi

win_key F12
win_wait_exit 10
[ "$WIN_CODE" = 0 ] || win_fail "F12: exit code $WIN_CODE, expected 0"
win_ok "F12 ends the program with exit code 0"

#!/usr/bin/env bash
# The running demo's scene, end to end: full screen on an 800 x 600 X server,
# screenshots once the loading bar is gone. Checks: the background fills the
# screen the right way up (compared with the picture in data/107.tga, blocks
# away from the photo area and the strips), the picture changes from frame to
# frame, and the strips' lettering moves right to left.
#   scene_demo.sh DEMO SOURCE_DIR
set -euo pipefail
demo=$1
source_dir=$2
. "$source_dir/scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
E2E_LIMIT=180 e2e_run_demo "$demo"
e2e_answer yes

# Wait for the first scene frame: neither the question nor a loading frame,
# and no longer a black screen.
scene_start=""
for _ in $(seq 1 300); do
  e2e_alive || e2e_fail "the demo ended during start-up"
  e2e_grab "$E2E_DIR/poll.xwd"
  state=$(python3 -c "$E2E_XWD_PY
w, h, pixel = load_xwd(sys.argv[1])
GREY, BLACK = (128, 128, 128), (0, 0, 0)
loading = pixel(745, 360) == GREY and pixel(745, 340) == BLACK and pixel(20, 360) == BLACK
lit = sum(1 for x in range(0, 800, 16) for y in range(0, 600, 16) if sum(pixel(x, y)) > 60)
print('loading' if loading else 'scene' if lit > 200 else 'dark')" "$E2E_DIR/poll.xwd")
  if [ "$state" = scene ]; then
    scene_start=$(date +%s%N)
    break
  fi
  sleep 0.05
done
[ -n "$scene_start" ] || e2e_fail "no scene frame within 30 s"

# Two shots about 0.9 s apart while the strips cross the screen (from strip time about -800 ms on).
grab_at() {  # grab_at MS_AFTER_SCENE_START FILE: prints the grab's midpoint in ms after the scene start
  local target=$1 now before after
  now=$(( ($(date +%s%N) - scene_start) / 1000000 ))
  [ "$now" -lt "$target" ] && sleep "$(printf '%d.%03d' $(( (target - now) / 1000 )) $(( (target - now) % 1000 )))"
  before=$(date +%s%N)
  e2e_grab "$2"
  after=$(date +%s%N)
  echo $(( ((before + after) / 2 - scene_start) / 1000000 ))
}
# On a loaded machine a grab can take long: a pair further apart than 1.8 s
# is taken again.
for _ in 1 2 3; do
  time_a=$(grab_at 2200 "$E2E_DIR/a.xwd")
  time_b=$(grab_at $((time_a + 900)) "$E2E_DIR/b.xwd")
  [ $((time_b - time_a)) -le 1800 ] && break
done
e2e_alive || e2e_fail "the demo ended while running the scene"

python3 - "$E2E_DIR/a.xwd" "$E2E_DIR/b.xwd" "$time_a" "$time_b" "$source_dir/data" <<PYTHON || e2e_fail "scene checks"
$E2E_XWD_PY
import os
shot_a, shot_b, time_a, time_b, data = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
width, height, a = load_xwd(shot_a)
_, _, b = load_xwd(shot_b)
assert (width, height) == (800, 600), (width, height)
failures = []
def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
    if not ok: failures.append(name)

background = open(os.path.join(data, "107.tga"), "rb").read()
def picture(x, y):  # the background picture's pixel at screen x, y (y downward), upright
    row = 599 - y
    o = 18 + 2400 * row + 3 * x
    return (background[o + 2], background[o + 1], background[o])

# Background: 24 x 24 blocks left of the photo area and above the strips; the
# darker of the two shots per pixel keeps the particles' glow out.
def block_mean(get, x0, y0, size=24):
    total = [0, 0, 0]
    for y in range(y0, y0 + size, 3):
        for x in range(x0, x0 + size, 3):
            for c, v in enumerate(get(x, y)): total[c] += v
    n = (size // 3) ** 2
    return [t / n for t in total]
darker = lambda x, y: tuple(min(p, q) for p, q in zip(a(x, y), b(x, y)))
error_upright = error_flipped = difference = 0
blocks = [(x, y) for x in range(8, 440, 48) for y in range(8, 520, 48)]
for x, y in blocks:
    shown = block_mean(darker, x, y)
    upright = block_mean(picture, x, y)
    flipped = block_mean(lambda px, py: picture(px, 599 - py), x, y)
    error_upright += sum(abs(s - u) for s, u in zip(shown, upright)) / 3 / len(blocks)
    error_flipped += sum(abs(s - f) for s, f in zip(shown, flipped)) / 3 / len(blocks)
    difference += sum(abs(u - f) for u, f in zip(upright, flipped)) / 3 / len(blocks)
check("background matches data/107.tga on screen", error_upright < 24, "mean error %.1f" % error_upright)
if difference > 8:
    check("background the right way up", error_upright < error_flipped / 2,
          "error %.1f upright, %.1f upside down" % (error_upright, error_flipped))
else:
    print("note: the background picture is almost symmetric top to bottom; orientation checked by scene_frames")

changed = sum(1 for x in range(0, 800, 4) for y in range(0, 600, 4) if a(x, y) != b(x, y))
check("the picture animates", changed > 100, "%d sampled pixels changed" % changed)

# Strips: lettering in the bottom 60 rows moves left by (time_b - time_a) / 3 pixels.
strip = open(os.path.join(data, "135.tga"), "rb").read()
if not any(strip[18:18 + 5000 * 60]):
    print("note: data/135.tga has no lettering yet; strip motion checked by scene_frames")
else:
    def profile(get):
        return [sum(sum(get(x, y)) for y in range(541, 599, 2)) for x in range(800)]
    pa, pb = profile(a), profile(b)
    def mismatch(shift):  # content at x in a is at x - shift in b
        pairs = [(pa[x], pb[x - shift]) for x in range(max(shift, 0), 800) if 0 <= x - shift < 800]
        return sum(abs(p - q) for p, q in pairs) / len(pairs)
    expected = (time_b - time_a) / 3
    best = min(range(-600, 601), key=mismatch)  # negative: moving right
    # Each shot shows the last frame swapped before it, whose clock was read a
    # frame or two earlier; on a loaded machine (a few frames per second) that
    # is a good part of the motion, so the direction and a clear match are
    # checked here, the speed by scene_frames.
    check("strips move right to left", best > 20 and mismatch(best) < 0.7 * min(mismatch(0), mismatch(-best)),
          "best shift %d px (mismatch %.0f; at 0: %.0f)" % (best, mismatch(best), mismatch(0)))
    print("note: moved %d px in %d ms between the grabs (%.0f at one pixel per 3 ms)" % (best, time_b - time_a, expected))
sys.exit(1 if failures else 0)
PYTHON
e2e_key Escape
e2e_wait_exit 10

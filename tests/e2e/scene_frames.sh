#!/usr/bin/env bash
# Scene frames end to end: wobix-frame-renderer draws frames at chosen clock
# values with a synthetic picture set (flat colour blocks, so every expected
# pixel is known) and with the built-in data, and the pixels are checked:
# the background the right way up, a photo centred at (600, 400) with the
# mask's soft border fading as timed and cross-fading in slot order, the
# strips scrolling right to left along the bottom edge, the particle field
# streaming from a point right of and above the centre.
#   scene_frames.sh RENDERER SOURCE_DIR
set -euo pipefail
renderer=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$renderer" "$source_dir" "$work" <<'PYTHON'
import os, subprocess, sys

renderer, source, work = sys.argv[1:4]
failures = []

def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (": " + detail if detail and not ok else ""))
    if not ok:
        failures.append(name)

# ---- the synthetic picture set -------------------------------------------
fixture = os.path.join(work, "fixture")
os.makedirs(fixture)
header = bytes(18)

def bgr_picture(width, height, colour_at):
    rows = []
    for row in range(height):  # stored bottom row first
        line = bytearray()
        for column in range(width):
            r, g, b = colour_at(row, column)
            line += bytes((b, g, r))
        rows.append(bytes(line))
    return header + b"".join(rows)

# Background quadrants, by stored row (0 = bottom) and column.
QUADRANTS = {("bottom", "left"): (200, 30, 30), ("bottom", "right"): (30, 200, 30),
             ("top", "left"): (30, 30, 200), ("top", "right"): (200, 200, 30)}
def background_colour(row, column):
    return QUADRANTS[("bottom" if row < 300 else "top", "left" if column < 400 else "right")]
open(os.path.join(fixture, "107.tga"), "wb").write(bgr_picture(800, 600, background_colour))

# Mask: opaque in the middle, a linear soft border 32 pixels wide.
def mask_value(j, i):
    edge = min(i, j, 255 - i, 255 - j)
    return 255 if edge >= 32 else edge * 8
open(os.path.join(fixture, "106.raw"), "wb").write(bytes(mask_value(j, i) for j in range(256) for i in range(256)))

# Photo slots 1..6 are resources 121, 120, 122, 123, 124, 125: one flat colour each.
PHOTO_COLOURS = {121: (240, 40, 40), 120: (40, 240, 40), 122: (40, 40, 240),
                 123: (240, 240, 40), 124: (40, 240, 240), 125: (240, 40, 240)}
for rid, colour in PHOTO_COLOURS.items():
    open(os.path.join(fixture, "%d.tga" % rid), "wb").write(bgr_picture(256, 256, lambda r, c, colour=colour: colour))

# Strips: slot 1 (135) carries an opaque marker in columns 0..99; the others are clear.
def strip(rid, marker):
    offset = 786 if rid == 131 else 18
    rows = bytes((255 if marker and column < 100 else 0) for column in range(5000)) * 60
    tail = b"" if rid == 131 else bytes(26)
    return bytes(offset) + rows + tail
for rid in range(126, 136):
    open(os.path.join(fixture, "%d.tga" % rid), "wb").write(strip(rid, rid == 135))

# ---- rendering and reading frames -------------------------------------------
def render(name, particle=0, photo=0, strip_time=-3000, only=None, data=fixture):
    out = os.path.join(work, name + ".ppm")
    command = [renderer, "--particle", str(particle), "--photo", str(photo), "--strip", str(strip_time), out]
    if only:
        command[1:1] = ["--only", only]
    if data:
        command[1:1] = ["--data", data]
    subprocess.run(command, check=True)
    raw = open(out, "rb").read()
    parts = raw.split(b"\n", 3)
    assert parts[0] == b"P6" and parts[1] == b"800 600", parts[:3]
    return parts[3]

def pixel(frame, x, y):
    """Pixel at screen x, y with y upward from the bottom (as the scene draws)."""
    index = 3 * ((599 - y) * 800 + x)
    return tuple(frame[index:index + 3])

def near(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))

# ---- background -------------------------------------------------------------
frame = render("background", only="background")
for (vertical, horizontal), colour in QUADRANTS.items():
    x = 100 if horizontal == "left" else 700
    y = 100 if vertical == "bottom" else 500
    got = pixel(frame, x, y)
    check("background %s %s quadrant at (%d, %d)" % (vertical, horizontal, x, y), near(got, colour), str(got))
# The outermost pixels blend with the opposite edge (the textures repeat), so
# the corners are checked a few pixels in.
check("background bottom-left corner", near(pixel(frame, 4, 4), QUADRANTS[("bottom", "left")]), str(pixel(frame, 4, 4)))
check("background top-right corner", near(pixel(frame, 795, 595), QUADRANTS[("top", "right")]),
      str(pixel(frame, 795, 595)))

# ---- photos ------------------------------------------------------------------
def scaled(colour, factor):
    return tuple(round(c * factor) for c in colour)
slot1, slot2 = PHOTO_COLOURS[121], PHOTO_COLOURS[120]
cases = [  # name, photo time, expected colour at the centre (600, 400)
    ("no photo in the first second", 500, (0, 0, 0)),
    ("no photo at exactly 1000", 1000, (0, 0, 0)),
    ("slot 1 half faded in", 2000, scaled(slot1, 0.5)),
    ("slot 1 fully shown", 4000, slot1),
    ("cross-fade: slot 2 over slot 1", 7000, tuple(round(b * 0.5 + a * 0.25) for a, b in zip(slot1, slot2))),
    ("slot 2 alone after slot 1 ended", 8001, slot2),
    ("empty after the cycle", 33001, (0, 0, 0)),
]
for name, time, expected in cases:
    frame = render("photo%d" % time, photo=time, only="photos")
    got = pixel(frame, 600, 400)
    check("photo: " + name, near(got, expected, 4), "%s, expected %s" % (got, expected))

frame = render("photo-extent", photo=4000, only="photos")
# Slot 1 is 256 x 192: x 472..728, y 304..496; soft inside its border, black outside.
check("photo: black left of the quad", pixel(frame, 470, 400) == (0, 0, 0), str(pixel(frame, 470, 400)))
check("photo: black right of the quad", pixel(frame, 729, 400) == (0, 0, 0), str(pixel(frame, 729, 400)))
check("photo: black above the quad", pixel(frame, 600, 497) == (0, 0, 0), str(pixel(frame, 600, 497)))
check("photo: black below the quad", pixel(frame, 600, 302) == (0, 0, 0), str(pixel(frame, 600, 302)))
edge, inner = pixel(frame, 474, 400)[0], pixel(frame, 500, 400)[0]
check("photo: soft border rises towards the middle", 0 < edge < inner < slot1[0] - 3,
      "edge %d inner %d" % (edge, inner))
check("photo: opaque middle", near(pixel(frame, 560, 400), slot1, 4), str(pixel(frame, 560, 400)))

# ---- strips ------------------------------------------------------------------
def marker_columns(frame, y=30):
    return [x for x in range(800) if pixel(frame, x, y)[0] > 128]
frame = render("strips-start", strip_time=-3000, only="strips")
check("strips: nothing on screen in the first frame", marker_columns(frame) == [], str(marker_columns(frame)[:5]))
positions = []
for time in (-1500, -900, -300):
    columns = marker_columns(render("strips%d" % time, strip_time=time, only="strips"))
    positions.append((columns[0], columns[-1]) if columns else None)
expected = [(500, 599), (300, 399), (100, 199)]
check("strips: the marker scrolls right to left, one pixel per 3 ms", all(
    p and abs(p[0] - e[0]) <= 1 and abs(p[1] - e[1]) <= 1 for p, e in zip(positions, expected)),
    "%s, expected %s" % (positions, expected))
frame = render("strips-rows", strip_time=-900, only="strips")
check("strips: 60 pixels high along the bottom edge",
      pixel(frame, 350, 0)[0] > 128 and pixel(frame, 350, 59)[0] > 128 and pixel(frame, 350, 60) == (0, 0, 0),
      "%s %s %s" % (pixel(frame, 350, 0), pixel(frame, 350, 59), pixel(frame, 350, 60)))

# ---- particles -----------------------------------------------------------------
def box_brightness(frame, cx, cy, half=20):
    return sum(sum(pixel(frame, x, y)) for x in range(cx - half, cx + half) for y in range(cy - half, cy + half))
for time in (0, 4321):
    frame = render("particles%d" % time, particle=time, only="particles")
    # The rays start at world (-20, 10): through the mirrored perspective, screen (608, 404).
    best = max(((box_brightness(frame, x, y, 10), x, y) for x in range(20, 780, 10) for y in range(20, 580, 10)))
    check("particles at %d ms: the brightest spot is right of and above the centre" % time,
          abs(best[1] - 608) <= 30 and abs(best[2] - 404) <= 30, "brightest at (%d, %d)" % best[1:])
    check("particles at %d ms: the mirror image left of the centre is darker" % time,
          box_brightness(frame, 608, 404) > 2 * box_brightness(frame, 192, 404))

# ---- the built-in data ------------------------------------------------------------
data = open(os.path.join(source, "data", "107.tga"), "rb").read()
frame = render("builtin-background", only="background", data=None)
# The picture's bottom-left corner (a 3 x 3 average, four pixels in) at the screen's bottom-left.
expected = tuple(round(sum(data[18 + 2400 * row + 3 * column + 2 - channel] for row in (3, 4, 5)
                           for column in (3, 4, 5)) / 9) for channel in range(3))
check("built-in background: bottom-left pixel at the screen's bottom-left", near(pixel(frame, 4, 4), expected, 24),
      "%s, expected %s" % (pixel(frame, 4, 4), expected))
photo = open(os.path.join(source, "data", "121.tga"), "rb").read()
mask = open(os.path.join(source, "data", "106.raw"), "rb").read()
frame = render("builtin-photo", photo=2000, only="photos", data=None)
expected = [0, 0, 0]
for j in (127, 128):
    for i in (127, 128):
        o = 18 + 768 * j + 3 * i
        alpha = mask[256 * j + i] / 255 * 0.5
        for channel, byte in enumerate((photo[o + 2], photo[o + 1], photo[o])):
            expected[channel] += byte * alpha / 4
expected = tuple(round(v) for v in expected)
check("built-in photo 1 at (600, 400), alpha 0.5", near(pixel(frame, 600, 400), expected, 24),
      "%s, expected %s" % (pixel(frame, 600, 400), expected))
frame = render("builtin-full", particle=7000, photo=7000, strip_time=20000, data=None)
check("built-in full frame: the particle glow shows", max(frame) > 128)

# ---- bad input ------------------------------------------------------------------------
os.remove(os.path.join(fixture, "122.tga"))
result = subprocess.run([renderer, "--data", fixture, "--particle", "0", "--photo", "0", "--strip", "0",
                         os.path.join(work, "x.png")], capture_output=True, text=True)
check("missing photo: exit 1 with one line naming it",
      result.returncode == 1 and "resource 122 (photo 3) is missing" in result.stderr, result.stderr)
result = subprocess.run([renderer, "--photo", "x", "y.png"], capture_output=True, text=True)
check("bad time: a usage mistake, exit 2 naming the option",
      result.returncode == 2 and "--photo: needs a time" in result.stderr and result.stderr.count("\n") == 1,
      result.stderr)

sys.exit(1 if failures else 0)
PYTHON

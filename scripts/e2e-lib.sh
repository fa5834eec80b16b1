# Shared helpers for the end-to-end scripts (tests/e2e/*.sh, scripts/preview).
# Source it from bash: `. "$(dirname "$0")/../../scripts/e2e-lib.sh"`.
#
# Each script gets its own X server, so scripts run in parallel with each
# other and with other people's servers:
#   e2e_begin                      work directory $E2E_DIR, cleanup on exit
#   e2e_start_xvfb 800x600         Xvfb on a free display (from :50 up) with
#                                  its own -auth file; exports DISPLAY and
#                                  XAUTHORITY; returns when it accepts clients
#   e2e_run_demo BINARY [ARGS]     starts the demo in the background with
#                                  software GL, SDL_VIDEODRIVER=x11 and the
#                                  dummy audio driver (set SDL_AUDIODRIVER
#                                  first to change it), under timeout -k
#                                  ($E2E_LIMIT s, default 120: the shell
#                                  tests' own limit); $E2E_PID,
#                                  output in $E2E_DIR/demo.out and demo.err
#   e2e_find_window TITLE [SECS]   prints the X id of the first window whose
#                                  title is exactly TITLE (xwininfo; finds the
#                                  message boxes too), waiting up to SECS (15)
#   e2e_geometry ID                prints "X Y WIDTH HEIGHT" of a window
#   e2e_answer yes|no|cancel       answers the "Do you want..." question box
#   e2e_press_ok TITLE             presses Return on the box titled TITLE
#   e2e_key KEY                    sends a key (xdotool name: Escape, F12, a)
#   e2e_shot FILE.png              screenshot of the whole screen (~150 ms)
#   e2e_grab FILE.xwd              raw screenshot, faster (~40 ms idle)
#   e2e_pixel FILE X Y             prints "R G B" (0..255) of a pixel (.xwd
#                                  read directly, other formats by convert)
#   e2e_pixels FILE.xwd X Y [X Y]...  the same for several pixels, one line
#                                  each, in one process
#   e2e_lit FILE.xwd               prints the per cent (0..100) of a grid of
#                                  pixels (every 8th column and row) that are
#                                  not black
#   e2e_grab_for SECS PREFIX [MAX] raw screenshots, the demo stopped during
#                                  each and running 50 ms between them, for
#                                  SECS seconds from its window's first
#                                  drawing, at most MAX (default 30):
#                                  PREFIX-000.xwd (the one before), -001 ...;
#                                  prints how many
#   e2e_loading_steps FILE.xwd...  on an 800 x 600 screen with the window at
#                                  (0, 0): one line per file, the loading
#                                  step 0..21 that the frame shows, or "none"
#                                  when it is no loading frame; fails when one
#                                  looks like a loading frame but the bar is
#                                  not exactly right. One process for all
#                                  files: on a busy machine start-up costs.
#   e2e_wait_exit [SECS]           waits for the demo to end (default 10 s,
#                                  then it is killed and the script fails);
#                                  its exit code in $E2E_CODE
#   e2e_alive                      true while the demo runs
#   e2e_frames COUNT               waits until the screen has changed COUNT
#                                  times while the demo runs (it pumps one
#                                  message a frame, so it has taken the
#                                  COUNT messages sent before); false when
#                                  it ended or stopped drawing
#   e2e_fail MESSAGE               prints the message and exits 1
# Every helper is quiet on success; failures say what was expected.

set -euo pipefail

E2E_DIR=""
E2E_PID=""
E2E_XVFB_PID=""
E2E_CODE=""

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_DIR" ] && [ -s "$E2E_DIR/demo.err" ]; then
    echo "--- demo stderr:" >&2
    tail -n 20 "$E2E_DIR/demo.err" >&2
  fi
  exit 1
}

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then kill -9 "$E2E_PID" 2>/dev/null || true; fi
  if [ -n "$E2E_XVFB_PID" ]; then kill "$E2E_XVFB_PID" 2>/dev/null || true; wait "$E2E_XVFB_PID" 2>/dev/null || true; fi
  if [ -n "$E2E_DIR" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_DIR"; fi
}

e2e_begin() {
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wobix-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

e2e_start_xvfb() {
  local size=$1 n
  export XAUTHORITY="$E2E_DIR/xauth"
  for n in $(seq 50 250); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
    # -noreset: by default the server resets whenever its last client
    # disconnects (every poll with xdotool or xwininfo), and a client that
    # connects during the reset is dropped: the program then never shows a
    # window. Measured: 13 of 900 quick connections dropped, 0 with -noreset.
    # E2E_XVFB_ARGS: more server options, e.g. "-extension GLX" for a display without OpenGL.
    # shellcheck disable=SC2086
    Xvfb ":$n" -auth "$XAUTHORITY" -noreset -screen 0 "${size}x24" -nolisten tcp ${E2E_XVFB_ARGS:-} >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; then break; fi  # lost the race for :n
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.05
    done
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=""
  done
  e2e_fail "no free X display between :50 and :250"
}

# The demo's time limit only ends one that a killed script left behind: it is
# as long as the test may run (its ctest TIMEOUT). A shorter one ended the
# demo in the middle of a test that a busy machine made slow ("another key
# ended the demo" after a minute).
e2e_run_demo() {
  local binary=$1
  shift
  LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
    timeout -k 2 "${E2E_LIMIT:-120}" "$binary" "$@" >"$E2E_DIR/demo.out" 2>"$E2E_DIR/demo.err" &
  E2E_PID=$!
  # A new client connecting while another one does can be dropped by Xvfb:
  # let the demo connect before anyone else does.
  sleep 0.3
}

e2e_alive() { [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; }

e2e_find_window() {
  local title=$1 seconds=${2:-15} id i
  for i in $(seq 1 $((seconds * 20))); do
    id=$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\"" 'index($0, t) { print $1; exit }')
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "no window titled \"$title\" within $seconds s"
}

e2e_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

e2e_answer() {
  local box x y w h
  box=$(e2e_find_window "Do you want...")
  sleep 0.2  # the box maps before it draws and listens
  case $1 in
    yes) xdotool key --window "$box" Return 2>/dev/null ;;
    cancel) xdotool key --window "$box" Escape 2>/dev/null ;;
    no)
      read -r x y w h < <(e2e_geometry "$box")
      xdotool mousemove $((x + w / 2)) $((y + 72)) click 1
      ;;
    *) e2e_fail "e2e_answer: yes, no or cancel, not '$1'" ;;
  esac
}

e2e_press_ok() {
  local box
  box=$(e2e_find_window "$1")
  sleep 0.2
  xdotool key --window "$box" Return 2>/dev/null
}

e2e_key() { xdotool key "$1" 2>/dev/null; }

e2e_shot() {
  local xwd="$E2E_DIR/shot.$$.xwd"
  e2e_grab "$xwd"
  convert "xwd:$xwd" "$1"
  rm -f "$xwd"
}

# xwd -root asks about every window on the screen; one that closes meanwhile
# (the question box, a window being replaced) fails it with BadWindow: the
# shot is taken again.
e2e_grab() {
  local i
  for i in 1 2 3 4 5; do
    xwd -root -silent >"$1" 2>"$E2E_DIR/xwd.err" && return 0
    sleep 0.05
  done
  e2e_fail "xwd: $(head -n 1 "$E2E_DIR/xwd.err")"
}

# Reads an XWD screenshot (ZPixmap, 24 or 32 bits per pixel, as xwd writes
# for Xvfb's TrueColor screen); pixel(x, y) gives (r, g, b).
E2E_XWD_PY='
import struct, sys
def load_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header, width, height = fields[0], fields[4], fields[5]
    byte_order, bpp, stride, ncolors = fields[7], fields[11], fields[12], fields[19]
    masks = fields[14:17]
    offset = header + 12 * ncolors
    step = bpp // 8
    def pixel(x, y):
        at = offset + y * stride + x * step
        value = int.from_bytes(data[at:at + step], "little" if byte_order == 0 else "big")
        out = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            out.append((value & mask) >> shift)
        return tuple(out)
    return width, height, pixel
'

e2e_pixel() {
  case $1 in
    *.xwd)
      python3 -c "$E2E_XWD_PY
w, h, pixel = load_xwd(sys.argv[1])
print(*pixel(int(sys.argv[2]), int(sys.argv[3])))" "$1" "$2" "$3"
      ;;
    *) convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info: ;;
  esac
}

e2e_lit() {
  python3 -c "$E2E_XWD_PY"'
w, h, pixel = load_xwd(sys.argv[1])
points = [(x, y) for y in range(0, h, 8) for x in range(0, w, 8)]
print(int(100 * sum(pixel(x, y) != (0, 0, 0) for x, y in points) / len(points)))
' "$1"
}

# The demo (under timeout) is stopped while each shot is taken and runs 50 ms
# between shots, and the SECS count from the window's first drawing (the
# first shot that differs from the one before it, waited for up to 30 s): on
# a busy machine a shot takes long and the first frame comes late, and a demo
# running on meanwhile passed its whole loading unseen.
e2e_grab_for() {
  local prefix=$2 max=${3:-30} demo until="" count=0 waited=0 shot previous
  demo=$(pgrep -P "$E2E_PID" | head -n 1) || true
  previous=$(printf '%s-%03d.xwd' "$prefix" 0)
  [ -n "$demo" ] && kill -STOP "$demo" 2>/dev/null
  e2e_grab "$previous"
  while [ "$count" -lt "$max" ] && { [ -z "$until" ] || [ "$(date +%s%N)" -lt "$until" ]; }; do
    [ -n "$demo" ] && kill -CONT "$demo" 2>/dev/null
    sleep 0.05
    [ -n "$demo" ] && kill -STOP "$demo" 2>/dev/null
    shot=$(printf '%s-%03d.xwd' "$prefix" $((count + 1)))
    e2e_grab "$shot"
    if [ -z "$until" ]; then
      waited=$((waited + 1))
      if cmp -s "$shot" "$previous" && [ "$waited" -lt 600 ]; then continue; fi
      until=$(($(date +%s%N) + ${1%.*} * 1000000000))
    fi
    count=$((count + 1))
    previous=$shot
  done
  [ -n "$demo" ] && kill -CONT "$demo" 2>/dev/null
  echo "$count"
}

e2e_pixels() {
  python3 -c "$E2E_XWD_PY"'
w, h, pixel = load_xwd(sys.argv[1])
xy = [int(v) for v in sys.argv[2:]]
for i in range(0, len(xy), 2):
    print(*pixel(xy[i], xy[i + 1]))
' "$@"
}

# The bar in window pixels (y from the top): columns 50..749, rows 349..370.
# Column c is white when its centre lies left of X = step / 22 * 700 + 50.
e2e_loading_steps() {
  python3 -c "$E2E_XWD_PY"'
import math
BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)
def fail(path, why):
    print("%s: a loading frame with a wrong bar: %s" % (path, why), file=sys.stderr); sys.exit(1)
def step_of(path):
    w, h, pixel = load_xwd(path)
    # A loading frame: the track end grey, black above it and at the left margin.
    if pixel(745, 360) != GREY or pixel(745, 340) != BLACK or pixel(20, 360) != BLACK:
        return "none"
    row = [pixel(x, 360) for x in range(0, 800)]
    first_grey = next(x for x in range(50, 750) if row[x] == GREY)
    if row[49] != BLACK or row[750] != BLACK: fail(path, "the bar does not span columns 50 to 749")
    if any(row[x] != WHITE for x in range(50, first_grey)): fail(path, "not white left of column %d" % first_grey)
    if any(row[x] != GREY for x in range(first_grey, 750)): fail(path, "not grey right of column %d" % first_grey)
    for x in (first_grey - 1, first_grey, 745):
        if x < 50: continue
        colour = WHITE if x < first_grey else GREY
        if any(pixel(x, y) != colour for y in range(349, 371)): fail(path, "column %d not filled in rows 349 to 370" % x)
        if pixel(x, 348) != BLACK or pixel(x, 371) != BLACK: fail(path, "column %d spills out of rows 349 to 370" % x)
    for step in range(0, 22):
        if first_grey == math.ceil(step / 22 * 700 + 50 - 0.5):
            return str(step)
    fail(path, "the white part ends at column %d, which no step gives" % first_grey)
for path in sys.argv[1:]:
    print(step_of(path))
' "$@"
}

e2e_wait_exit() {
  local seconds=${1:-10} i
  for i in $(seq 1 $((seconds * 20))); do
    if ! kill -0 "$E2E_PID" 2>/dev/null; then
      E2E_CODE=0
      wait "$E2E_PID" || E2E_CODE=$?
      E2E_PID=""
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$E2E_PID" 2>/dev/null || true
  wait "$E2E_PID" 2>/dev/null || true
  E2E_PID=""
  e2e_fail "the demo did not end within $seconds s"
}

e2e_frames() {
  local count=$1 seen=0 last now
  last=$(xwd -root -silent 2>/dev/null | md5sum)
  for _ in $(seq 1 400); do
    e2e_alive || return 1
    now=$(xwd -root -silent 2>/dev/null | md5sum)
    if [ "$now" != "$last" ]; then
      seen=$((seen + 1))
      last=$now
    fi
    [ "$seen" -ge "$count" ] && return 0
  done
  return 1
}

# Shared helpers for the Windows end-to-end scripts (tests/e2e/windows_*.sh):
# the Windows programs run under Wine on their own Xvfb. Source it from bash:
#   . "$(dirname "$0")/windows_lib.sh"
#
# One Wine prefix serves every Windows test of a run (its first boot takes
# about 11 s): windows_prefix.sh makes it, the others reuse it one at a time
# (ctest RESOURCE_LOCK), and each ends its Wine processes when it is done.
#   win_begin PREFIX               work directory $WIN_DIR, cleanup on exit;
#                                  the Wine variables for PREFIX (its HOME
#                                  and XDG_RUNTIME_DIR sit beside it)
#   win_start_xvfb 1024x768        Xvfb on a free display from :90 up, own
#                                  -auth file; exports DISPLAY, XAUTHORITY
#   win_start_pulse                PulseAudio with a null sink "t" under the
#                                  test's own runtime directory; records its
#                                  monitor to $WIN_DIR/capture.wav; from then
#                                  on the sound path runs at a raised priority
#   win_stop_pulse                 stops the recording and the server
#   win_run EXE [ARGS]             starts the program under Wine in the
#                                  background ($WIN_PID; output in
#                                  $WIN_DIR/run.out, never a pipe)
#   win_find NAME_REGEX [SECS]     prints the X id of the first visible window
#                                  whose title matches, waiting up to SECS (10)
#   win_absent NAME_REGEX          true when no visible window has that title
#   win_geometry ID                prints "X Y WIDTH HEIGHT"
#   win_answer yes|no|cancel       answers the "Do you want..." box by key:
#                                  Return, n, Escape
#   win_key KEY                    sends a key to the focused window
#   win_grab FILE.xwd              screenshot of the whole screen (read it
#                                  with windows_shots.load_xwd)
#   win_wait_exit [SECS]           waits for the program (default 10 s); its
#                                  exit code in $WIN_CODE
#   win_alive                      true while the program runs
#   win_frames COUNT               waits until the screen has changed COUNT
#                                  times while the program runs (it pumps
#                                  one message a frame, so it has taken the
#                                  COUNT messages sent before); false when
#                                  it ended or stopped drawing
#   win_fail MESSAGE               prints the message and exits 1
#   win_ok MESSAGE                 prints one "ok" line

set -euo pipefail

WIN_DIR=""
WIN_PID=""
WIN_XVFB_PID=""
WIN_PULSE_PID=""
WIN_PAREC_PID=""
WIN_CODE=""
WIN_SCREEN=""
# numpy comes from Debian's python (scripts/install-deps windows);
# windows_shots.py beside this file reads the screenshots.
WIN_PYTHON=/usr/bin/python3
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"

win_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$WIN_DIR" ] && [ -s "$WIN_DIR/run.out" ]; then
    echo "--- program output:" >&2
    grep -v '^ALSA lib' "$WIN_DIR/run.out" | tail -n 20 >&2 || true
  fi
  exit 1
}

win_ok() { echo "ok   $*"; }

win_cleanup() {
  if [ -n "$WIN_PID" ] && kill -0 "$WIN_PID" 2>/dev/null; then kill -9 "$WIN_PID" 2>/dev/null || true; fi
  # The prefix's own server and everything it runs: this test's programs only.
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "$WIN_PAREC_PID" ]; then kill "$WIN_PAREC_PID" 2>/dev/null || true; fi
  if [ -n "$WIN_PULSE_PID" ]; then
    kill "$WIN_PULSE_PID" 2>/dev/null || true
    wait "$WIN_PULSE_PID" 2>/dev/null || true
  fi
  if [ -n "$WIN_XVFB_PID" ]; then
    kill "$WIN_XVFB_PID" 2>/dev/null || true
    wait "$WIN_XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "$WIN_DIR" ] && [ -z "${WIN_KEEP:-}" ]; then rm -rf "$WIN_DIR"; fi
}

win_begin() {
  local prefix=$1
  WIN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wobix-windows.XXXXXX")
  trap win_cleanup EXIT
  trap 'exit 130' INT TERM
  export WINEPREFIX=$prefix
  export HOME="$prefix.home"
  export XDG_RUNTIME_DIR="$WIN_DIR/runtime"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # No sound server unless the test starts one: a client must not find or
  # spawn another one.
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/no-server"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

win_start_xvfb() {
  local size=$1 n i
  export XAUTHORITY="$WIN_DIR/xauth"
  for n in $(seq 90 250); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
    # -noreset: by default the server resets whenever its last client
    # disconnects (every poll with xdotool or xwininfo), and a client that
    # connects during the reset is dropped: the program then never shows a
    # window. Measured: 13 of 900 quick connections dropped, 0 with -noreset.
    Xvfb ":$n" -auth "$XAUTHORITY" -noreset -screen 0 "${size}x24" -nolisten tcp >"$WIN_DIR/xvfb.log" 2>&1 &
    WIN_XVFB_PID=$!
    for i in $(seq 1 100); do
      kill -0 "$WIN_XVFB_PID" 2>/dev/null || break  # lost the race for :n
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        WIN_SCREEN=$size
        return 0
      fi
      sleep 0.05
    done
    kill "$WIN_XVFB_PID" 2>/dev/null || true
    wait "$WIN_XVFB_PID" 2>/dev/null || true
    WIN_XVFB_PID=""
  done
  win_fail "no free X display between :90 and :250"
}

# The sound path (the server, the recorder and the program) runs at a raised
# priority where this shell may give one (root or CAP_SYS_NICE). The demo asks
# Windows for a time-critical mixing thread, which Wine cannot grant on Linux:
# with the cores busy with other work the server then starved and the
# recording had gaps (5 of 35 quarter seconds matched at a load of 12 on two
# cores) while the program was right.
WIN_NICE=()
win_start_pulse() {
  unset PULSE_SERVER
  if nice -n -10 true 2>/dev/null; then WIN_NICE=(nice -n -10); fi
  "${WIN_NICE[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=t" -L module-native-protocol-unix >"$WIN_DIR/pulse.log" 2>&1 &
  WIN_PULSE_PID=$!
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$WIN_PULSE_PID" 2>/dev/null || win_fail "PulseAudio did not start: $(tail -n 3 "$WIN_DIR/pulse.log")"
    sleep 0.05
  done
  pactl info >/dev/null 2>&1 || win_fail "PulseAudio does not answer"
  "${WIN_NICE[@]}" parec -d t.monitor --file-format=wav "$WIN_DIR/capture.wav" >"$WIN_DIR/parec.log" 2>&1 &
  WIN_PAREC_PID=$!
}

win_stop_pulse() {
  if [ -n "$WIN_PAREC_PID" ]; then
    kill "$WIN_PAREC_PID" 2>/dev/null || true
    wait "$WIN_PAREC_PID" 2>/dev/null || true
    WIN_PAREC_PID=""
  fi
  if [ -n "$WIN_PULSE_PID" ]; then
    kill "$WIN_PULSE_PID" 2>/dev/null || true
    wait "$WIN_PULSE_PID" 2>/dev/null || true
    WIN_PULSE_PID=""
  fi
}

win_run() {
  local exe=$1
  shift
  # A file, not a pipe: Wine keeps a pipe open for seconds after the exit.
  # The limit only ends a program that a killed script left behind: as long
  # as the test may run (ctest TIMEOUT 180), never shorter than a slow run.
  timeout -k 2 "${WIN_LIMIT:-180}" "${WIN_NICE[@]}" wine "$exe" "$@" >"$WIN_DIR/run.out" 2>&1 &
  WIN_PID=$!
}

win_alive() { [ -n "$WIN_PID" ] && kill -0 "$WIN_PID" 2>/dev/null; }

win_frames() {
  local count=$1 seen=0 last now
  last=$(xwd -root -silent 2>/dev/null | md5sum)
  for _ in $(seq 1 400); do
    win_alive || return 1
    now=$(xwd -root -silent 2>/dev/null | md5sum)
    if [ "$now" != "$last" ]; then
      seen=$((seen + 1))
      last=$now
    fi
    [ "$seen" -ge "$count" ] && return 0
  done
  return 1
}

# Polls rather than `xdotool search --sync`, which gives up with an X error
# when a window vanishes while it looks (the question box closing).
win_find() {
  local pattern=$1 seconds=${2:-10} id i
  for i in $(seq 1 $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  win_fail "no visible window titled /$pattern/ within $seconds s"
}

win_absent() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

win_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

win_answer() {
  win_find '^Do you want\.\.\.$' 30 >/dev/null
  sleep 0.3  # the box maps before it listens
  case $1 in
    yes) xdotool key Return ;;
    no) xdotool key n ;;
    cancel) xdotool key Escape ;;
    *) win_fail "win_answer: yes, no or cancel, not '$1'" ;;
  esac
}

win_key() { xdotool key "$1"; }

# xwd -root asks about every window on the screen; one that closes meanwhile
# (the question box, a window Wine replaces) fails it with BadWindow: the
# shot is taken again.
win_grab() {
  local i
  for i in 1 2 3 4 5; do
    xwd -root -silent >"$1" 2>"$WIN_DIR/xwd.err" && return 0
    sleep 0.05
  done
  win_fail "xwd: $(head -n 1 "$WIN_DIR/xwd.err")"
}

win_wait_exit() {
  local seconds=${1:-10} i
  for i in $(seq 1 $((seconds * 20))); do
    if ! kill -0 "$WIN_PID" 2>/dev/null; then
      WIN_CODE=0
      wait "$WIN_PID" || WIN_CODE=$?
      WIN_PID=""
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$WIN_PID" 2>/dev/null || true
  wait "$WIN_PID" 2>/dev/null || true
  WIN_PID=""
  win_fail "the program did not end within $seconds s"
}

# Every test needs the prefix that windows_prefix.sh made.
win_require_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] || win_fail "no Wine prefix at $WINEPREFIX (the windows_prefix test makes it)"
}

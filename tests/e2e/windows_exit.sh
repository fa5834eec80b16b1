#!/usr/bin/env bash
# The Windows demo's exit under Wine while it plays: PulseAudio with a null
# sink stands for the sound card, the program's core is kept busy by the test
# itself, and Escape comes at three moments (the window just up, the first
# sound heard, two seconds of sound), the last two many times. Every run must end
# by itself with exit code 0: no fault while the mixing thread and the
# wave-out device are taken down, no run that hangs.
#   windows_exit.sh PREFIX BUILD_WIN_DIR [ROUNDS]      (default 12: 25 exits)
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
demo=$2/wobix.exe
rounds=${3:-12}
win_require_prefix
[ -f "$demo" ] || win_fail "$demo is missing (scripts/build-windows)"

win_start_xvfb 1024x768
win_start_pulse

# The busy machine in miniature: the program (Wine and all its threads) runs
# on one core that two busy loops share with it, for at most as long as the
# test may run; the loops end with the test. Threads that the exit leaves
# running then get cut off anywhere: with the mixing thread and the wave-out
# device alive at ExitProcess, 4 runs of this test in 4 failed so (SIGSEGV,
# exit code 139, at exits 2, 19, 19 and 20), where a machine busy on every
# core showed it in none of 30 exits. Wine's server, which the first program
# starts, shares the core too: kept elsewhere (wineserver -p beforehand), the
# old exit passed 50 exits.
core=$("$WIN_PYTHON" -c 'import os; print(min(os.sched_getaffinity(0)))')
# shellcheck disable=SC2034  # win_run starts the program with it
WIN_NICE=(taskset -c "$core")
load_pids=()
end_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap 'end_load; win_cleanup' EXIT
for _ in 1 2; do
  taskset -c "$core" timeout 170 bash -c 'while :; do :; done' &
  load_pids+=($!)
done

# Seconds of sound recorded after byte OFFSET of the capture: from its first
# sample above the noise to the end.
sound_after() {
  "$WIN_PYTHON" - "$WIN_DIR/capture.wav" "$1" <<'PYTHON'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()
start = max(44, int(sys.argv[2])) // 4 * 4
x = np.frombuffer(data[start: start + (len(data) - start) // 4 * 4], dtype="<i2").reshape(-1, 2)
loud = np.nonzero(np.abs(x.astype(int)).max(axis=1) > 100)[0]
print(-1 if len(loud) == 0 else (len(x) - loud[0]) * 10 // 44100)
PYTHON
}

# Waits until the sound of this run has lasted TENTHS tenths of a second.
wait_for_sound() {
  local tenths=$1 offset=$2
  for _ in $(seq 1 300); do
    win_alive || win_fail "run $run: the demo ended while playing"
    [ "$(sound_after "$offset")" -ge "$tenths" ] && return 0
    sleep 0.1
  done
  win_fail "run $run: less than $tenths tenths of a second of sound within 30 s"
}

# The window just up once (the music has not started yet), then each round
# Escape at the first sound and two seconds in: the exits with the music on.
moments="window"
for _ in $(seq 1 "$rounds"); do moments+=" sound playing"; done
runs=0
for moment in $moments; do
  run="$((runs + 1))/$moment"
  offset=$(stat -c %s "$WIN_DIR/capture.wav" 2>/dev/null || echo 0)
  win_run "$demo"
  echo "run $run"  # a failure below names no run: this line before it does
  win_answer no
  win_find '^Happy Birthday 2 Zelmor and Gulve!$' 30 >/dev/null
  case $moment in
    sound) wait_for_sound 0 "$offset" ;;
    playing) wait_for_sound 20 "$offset" ;;
  esac
  win_key Escape
  win_wait_exit 20
  [ "$WIN_CODE" = 0 ] || win_fail "run $run: Escape ended the demo with exit code $WIN_CODE, expected 0"
  runs=$((runs + 1))
done
end_load
win_ok "$runs exits on a busy core, Escape at the window, the first sound and two seconds in: each ended with 0"

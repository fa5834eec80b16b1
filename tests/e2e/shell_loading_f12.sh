#!/usr/bin/env bash
# F12 while the loading bar runs ends the demo with exit code 0 before the
# music starts (the disk audio driver's file is made when the device opens).
# Loading lasts under a second, so the demo is frozen (SIGSTOP) on a loading
# frame while the key is queued: the step on screen then says whether enough
# loading frames remain to take the key and then the close it posts. A run
# whose loading was over before it could be frozen is started again.
#   shell_loading_f12.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
title="Happy Birthday 2 Zelmor and Gulve!"

# Freezes the demo on a loading frame; prints its step, or "late" when the
# scene (or a step too close to the end) came first.
freeze_on_loading_frame() {
  local demo=$1 step deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    kill -STOP "$demo"
    e2e_grab "$E2E_DIR/frozen.xwd"
    step=$(e2e_loading_steps "$E2E_DIR/frozen.xwd")
    if [ "$step" != none ]; then
      # The key is taken by the next loading frame and the close it posts by
      # the one after: two frames must remain (the last step is 21).
      if [ "$step" -le 19 ]; then echo "$step"; else echo late; fi
      return 0
    fi
    if [ "$(e2e_lit "$E2E_DIR/frozen.xwd")" -gt 5 ]; then echo late; return 0; fi
    kill -CONT "$demo"  # no frame drawn yet: let it draw one
    sleep 0.05
  done
  echo late
}

for attempt in 1 2 3 4 5; do
  rm -f "$E2E_DIR/audio.raw"
  e2e_run_demo "$1"
  e2e_answer no
  e2e_find_window "$title" >/dev/null
  demo=$(pgrep -P "$E2E_PID" | head -n 1)  # the demo under timeout
  [ -n "$demo" ] || e2e_fail "the demo is not running"
  step=$(freeze_on_loading_frame "$demo")
  if [ "$step" = late ]; then
    kill -CONT "$demo"
    e2e_key F12
    e2e_wait_exit
    [ "$E2E_CODE" = 0 ] || e2e_fail "F12 in the scene: exit code $E2E_CODE, expected 0"
    echo "attempt $attempt: loading was over before the demo could be frozen; again"
    continue
  fi
  e2e_key F12
  kill -CONT "$demo"
  e2e_wait_exit
  [ "$E2E_CODE" = 0 ] || e2e_fail "F12 while loading: exit code $E2E_CODE, expected 0"
  [ ! -e "$E2E_DIR/audio.raw" ] || e2e_fail "F12 at loading step $step: the music started, the key was not taken while loading"
  echo "ok: F12 at loading step $step ends with exit code 0 before the music starts"
  exit 0
done
e2e_fail "no run could be frozen on a loading frame with two frames to go"

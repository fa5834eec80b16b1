#!/usr/bin/env bash
# F12 while the loading bar runs ends the demo with exit code 0 before the
# music starts (the disk audio driver's file is made when the device opens).
#   shell_loading_f12.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
e2e_run_demo "$1"
e2e_answer no
e2e_find_window "Happy Birthday 2 Zelmor and Gulve!" >/dev/null
e2e_key F12
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "F12 while loading: exit code $E2E_CODE, expected 0"
[ ! -e "$E2E_DIR/audio.raw" ] || e2e_fail "the music had started: F12 was not taken while loading"
echo "ok: F12 while loading ends with exit code 0"

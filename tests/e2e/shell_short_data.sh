#!/usr/bin/env bash
# A demo built with a truncated strip resource: the start-up stops with the
# box captioned "Damn" instead of reading past the data; OK ends with exit
# code 0 and the music never starts.
#   shell_short_data.sh WOBIX_SHORT_DATA
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
e2e_run_demo "$1"
e2e_answer no
e2e_press_ok Damn
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "after the Damn box: exit code $E2E_CODE, expected 0"
[ ! -e "$E2E_DIR/audio.raw" ] || e2e_fail "the start-up went on past the short resource"
echo "ok: a short resource shows the Damn box and ends with exit code 0"

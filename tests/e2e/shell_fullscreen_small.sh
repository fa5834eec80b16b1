#!/usr/bin/env bash
# "Yes" on a 640 x 480 screen: the display cannot be switched to 800 x 600,
# so the "OGL error :)" box captioned "Damn" appears; OK ends with exit code 0.
#   shell_fullscreen_small.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 640x480
e2e_run_demo "$1"
e2e_answer yes
e2e_press_ok Damn
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "after the Damn box: exit code $E2E_CODE, expected 0"
echo "ok: a failed mode switch shows the Damn box and ends with exit code 0"

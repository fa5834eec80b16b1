#!/usr/bin/env bash
# Cancel on the first question ends the demo with exit code 0 and no window.
#   shell_cancel.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
e2e_run_demo "$1"
e2e_answer cancel
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "Cancel: exit code $E2E_CODE, expected 0"
if xwininfo -root -tree | grep -q '"Happy Birthday 2 Zelmor and Gulve!"'; then e2e_fail "a window is left"; fi
echo "ok: Cancel ends with exit code 0"

#!/usr/bin/env bash
# "Yes" on an 800 x 600 screen: the window covers the screen with the loading
# bar and then the scene; a close request (SIGTERM, which SDL turns into a
# quit event) ends it like Escape: exit code 0 and no window left.
#   shell_fullscreen.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
e2e_run_demo "$1"
e2e_answer yes
window=$(e2e_find_window "Happy Birthday 2 Zelmor and Gulve!")
e2e_grab_for 2 "$E2E_DIR/loading" 15 >/dev/null
mapfile -t steps < <(e2e_loading_steps "$E2E_DIR"/loading-*.xwd | grep -v none)
[ ${#steps[@]} -gt 0 ] || e2e_fail "no loading frame seen"
read -r x y w h < <(e2e_geometry "$window")
[ "$x $y $w $h" = "0 0 800 600" ] || e2e_fail "window at $x,$y size $w x $h, expected the whole 800 x 600 screen"
echo "ok: full screen with the loading bar (steps ${steps[*]})"
e2e_alive || e2e_fail "the demo ended by itself"
# To the demo itself: timeout would pass it on but then kill the demo 2 s
# later (-k 2), and a busy machine takes longer to restore the screen.
demo=$(pgrep -P "$E2E_PID" | head -n 1) || true
[ -n "$demo" ] || e2e_fail "the demo is not running"
kill -TERM "$demo"
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "SIGTERM: exit code $E2E_CODE, expected 0"
if xwininfo -root -tree | grep -q '"Happy Birthday 2 Zelmor and Gulve!"'; then e2e_fail "the window is left"; fi
echo "ok: a close request ends full screen with exit code 0"

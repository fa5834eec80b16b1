#!/usr/bin/env bash
# "Yes" on a 1024 x 768 screen (the X server has no 800 x 600 mode; the
# nearest larger one is taken): the window covers the whole screen and the
# 800 x 600 picture is stretched over it: the loading bar spans x 64 to 960.
#   shell_fullscreen_larger.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 1024x768
e2e_run_demo "$1"
e2e_answer yes
window=$(e2e_find_window "Happy Birthday 2 Zelmor and Gulve!")
e2e_grab_for 2 "$E2E_DIR/loading" 15 >/dev/null
read -r x y w h < <(e2e_geometry "$window")
[ "$x $y $w $h" = "0 0 1024 768" ] || e2e_fail "window at $x,$y size $w x $h, expected the whole 1024 x 768 screen"
seen=0
for shot in "$E2E_DIR"/loading-*.xwd; do
  # The track's end, stretched by 1.28: grey just left of x 960 in rows 447
  # to 474; black right of it, above, below, and left of x 64.
  mapfile -t p < <(e2e_pixels "$shot" 955 460 966 460 955 442 955 479 58 460)
  [ "${p[0]}" = "128 128 128" ] || continue
  [ "${p[1]}" = "0 0 0" ] || e2e_fail "the bar goes past x 960"
  [ "${p[2]}" = "0 0 0" ] && [ "${p[3]}" = "0 0 0" ] || e2e_fail "the bar is not in rows 447 to 474"
  [ "${p[4]}" = "0 0 0" ] || e2e_fail "the bar starts left of x 64"
  seen=1
  break
done
[ "$seen" = 1 ] || e2e_fail "no stretched loading frame seen"
echo "ok: full screen on 1024 x 768 stretches the picture"
e2e_key F12
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "F12: exit code $E2E_CODE, expected 0"
echo "ok: F12 ends with exit code 0"

#!/usr/bin/env bash
# A display without OpenGL (an X server without the GLX extension): the demo
# shows its box captioned "Damn", OK ends it with exit code 0 as before, and
# stderr holds exactly one line saying why: no GLX.
#   shell_no_gl.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
E2E_XVFB_ARGS="-extension GLX" e2e_start_xvfb 800x600
if xdpyinfo | grep -q GLX; then e2e_fail "the X server still offers GLX"; fi
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
e2e_run_demo "$1"
e2e_answer no
e2e_press_ok Damn
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "after the Damn box: exit code $E2E_CODE, expected 0"
lines=$(wc -l <"$E2E_DIR/demo.err")
[ "$lines" = 1 ] || e2e_fail "stderr holds $lines lines, expected one"
grep -q '^wobix: cannot set up OpenGL: no GLX on this display' "$E2E_DIR/demo.err" ||
  e2e_fail "stderr does not say that GLX is missing: $(cat "$E2E_DIR/demo.err")"
[ ! -e "$E2E_DIR/audio.raw" ] || e2e_fail "the start-up went on without OpenGL"
echo "ok: without GLX the Damn box, exit code 0, and on stderr: $(cat "$E2E_DIR/demo.err")"

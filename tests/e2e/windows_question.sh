#!/usr/bin/env bash
# The start-up question and the window under Wine, on a 1024 x 768 screen:
# Escape answers Cancel (exit code 0, no window ever); n answers No (the
# window titled "Happy Birthday 2 Zelmor and Gulve!" topmost and centred at
# 112, 84, 800 x 600 outer size; another key changes nothing; Escape ends it
# with exit code 0); Return answers Yes, and since Wine offers no 800 x 600
# mode on this screen the display cannot be switched: the "Damn" box, then
# exit code 0.
#   windows_question.sh PREFIX BUILD_WIN_DIR
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
demo=$2/wobix.exe
title='^Happy Birthday 2 Zelmor and Gulve!$'
win_require_prefix
[ -f "$demo" ] || win_fail "$demo is missing (scripts/build-windows)"
win_start_xvfb 1024x768

# Cancel.
win_run "$demo"
win_answer cancel
for _ in $(seq 1 20); do
  win_alive || break
  win_absent "$title" || win_fail "Cancel: the main window appeared"
  sleep 0.1
done
win_wait_exit 5
[ "$WIN_CODE" = 0 ] || win_fail "Cancel: exit code $WIN_CODE, expected 0"
win_ok "Escape answers Cancel: no window, exit code 0"

# No: windowed.
win_run "$demo"
win_answer no
window=$(win_find "$title" 20)
sleep 0.5
read -r x y w h < <(win_geometry "$window")
[ "$x $y $w $h" = "112 84 800 600" ] || win_fail "No: window at $x, $y, $w x $h; expected centred at 112, 84, 800 x 600"
win_ok "n answers No: window \"Happy Birthday 2 Zelmor and Gulve!\" centred at 112, 84, 800 x 600"
win_key a
# Its key down, character and key up taken, the program draws on.
win_frames 5 || win_fail "the key a ended the program"
win_key Escape
win_wait_exit 10
[ "$WIN_CODE" = 0 ] || win_fail "Escape: exit code $WIN_CODE, expected 0"
win_ok "another key changes nothing; Escape ends the program with exit code 0"

# Yes on a screen without an 800 x 600 mode.
win_run "$demo"
win_answer yes
win_find '^Damn$' 20 >/dev/null
win_alive || win_fail "the program ended before the Damn box was answered"
sleep 0.3
win_key Return
win_wait_exit 10
[ "$WIN_CODE" = 0 ] || win_fail "after the Damn box: exit code $WIN_CODE, expected 0"
win_ok "Return answers Yes; no 800 x 600 mode: the Damn box, then exit code 0"

#!/usr/bin/env bash
# A demo built with a greeting's own title (resource 140, UTF-8 with an emoji,
# CJK and Hebrew): the window carries exactly that title, as the window
# manager reads it (_NET_WM_NAME, UTF-8), and the demo runs as usual.
#   shell_own_title.sh WOBIX_OWN_TITLE TITLE_FILE
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
expected=$(cat "$2")
e2e_run_demo "$1"
e2e_answer no
window=""
for _ in $(seq 1 200); do
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/800x600\+/ { print $1 }'); do
    # xprop shows UTF-8 only in a UTF-8 locale (C.UTF-8 is always there on Debian).
    name=$(LC_ALL=C.UTF-8 xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
    if [ "$name" = "$expected" ]; then window=$id; fi
  done
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || e2e_fail "no 800 x 600 window titled \"$expected\"; windows: $(xwininfo -root -tree | grep 800x600)"
e2e_key Escape
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "Escape: exit code $E2E_CODE, expected 0"
echo "ok: the window is titled \"$expected\""

#!/usr/bin/env bash
# No audio device: with no sound server Wine's waveOutOpen fails, the music
# does not start, and the demo runs silently: windowed (n answers No) on a
# 1024 x 768 screen, the scene animates after the music start
# failed, and Escape ends the program with exit code 0.
#   windows_silent.sh PREFIX BUILD_WIN_DIR
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
demo=$2/wobix.exe
win_require_prefix
[ -f "$demo" ] || win_fail "$demo is missing (scripts/build-windows)"
win_start_xvfb 1024x768

win_run "$demo"
win_answer no
win_find '^Happy Birthday 2 Zelmor and Gulve!$' 20 >/dev/null

# The client area (below Wine's caption) in two shots some time apart.
scene_changes() {
  "$WIN_PYTHON" - "$1" "$2" <<'PYTHON'
import sys
import numpy as np
from windows_shots import load_xwd
a, b = (load_xwd(f)[120:680, 116:908].astype(int) for f in sys.argv[1:3])
print(int((np.abs(a - b).sum(axis=2) > 0)[::4, ::4].sum()), int(min(a.mean(), b.mean())))
PYTHON
}
animated=0
for _ in $(seq 1 60); do
  win_alive || win_fail "the demo ended without sound"
  win_grab "$WIN_DIR/a.xwd"
  sleep 0.5
  win_grab "$WIN_DIR/b.xwd"
  read -r changed level < <(scene_changes "$WIN_DIR/a.xwd" "$WIN_DIR/b.xwd")
  # The loading bar on black is dark; the scene is bright and always moving.
  if [ "$changed" -gt 100 ] && [ "$level" -gt 20 ]; then
    animated=$((animated + 1))
    [ "$animated" -ge 2 ] && break
  fi
done
[ "$animated" -ge 2 ] || win_fail "the scene did not run without an audio device"
[ ! -e "$XDG_RUNTIME_DIR/pulse" ] || win_fail "a sound server was found or started"
win_ok "no audio device: the scene runs and animates"
win_alive || win_fail "the demo ended while running silently"
win_key Escape
win_wait_exit 10
[ "$WIN_CODE" = 0 ] || win_fail "Escape: exit code $WIN_CODE, expected 0"
win_ok "Escape ends the silent demo with exit code 0"

#!/usr/bin/env bash
# The Windows demo's sound under Wine: PulseAudio with a null sink stands for
# the sound card (Wine's wave-out device plays through it in real time) and
# its monitor is recorded. The recording, resampled from the server's
# 44100 Hz back to 22050 Hz, must be the embedded tune as
# `wobix-xm render --rate 22050` makes it (windows_sound.py says how it is
# compared and why so). Windowed (n answers No); Escape ends it with exit
# code 0.
#   windows_audio.sh PREFIX BUILD_WIN_DIR WOBIX_XM SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
demo=$2/wobix.exe
xm=$3
tune=$4/data/102.xm
seconds_wanted=8
win_require_prefix
[ -f "$demo" ] || win_fail "$demo is missing (scripts/build-windows)"
"$xm" render "$tune" --rate 22050 --seconds 60 -o "$WIN_DIR/reference.wav" >/dev/null 2>"$WIN_DIR/render.err" ||
  win_fail "wobix-xm render: $(cat "$WIN_DIR/render.err")"

win_start_xvfb 1024x768
win_start_pulse
win_run "$demo"
win_answer no
win_find '^Happy Birthday 2 Zelmor and Gulve!$' 20 >/dev/null

# Seconds of sound recorded so far: from the first sample above the noise.
sound_seconds() {
  "$WIN_PYTHON" - "$WIN_DIR/capture.wav" <<'PYTHON'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()[44:]
x = np.frombuffer(data[: len(data) // 4 * 4], dtype="<i2").reshape(-1, 2)
loud = np.nonzero(np.abs(x.astype(int)).max(axis=1) > 100)[0]
print(0 if len(loud) == 0 else (len(x) - loud[0]) // 44100)
PYTHON
}
recorded=0
for _ in $(seq 1 60); do
  win_alive || win_fail "the demo ended while playing"
  recorded=$(sound_seconds)
  [ "$recorded" -ge "$seconds_wanted" ] && break
  sleep 1
done
[ "$recorded" -ge "$seconds_wanted" ] || win_fail "only $recorded s of sound within 60 s"
win_key Escape
win_wait_exit 10
[ "$WIN_CODE" = 0 ] || win_fail "Escape: exit code $WIN_CODE, expected 0"
win_stop_pulse
win_ok "the demo played $recorded s of sound; Escape ends it with exit code 0"

sox -V1 "$WIN_DIR/capture.wav" -r 22050 "$WIN_DIR/capture22.wav" || win_fail "sox cannot resample the recording"
"$WIN_PYTHON" "$(dirname "$0")/windows_sound.py" "$WIN_DIR/capture22.wav" "$WIN_DIR/reference.wav" ||
  win_fail "the sound is not the embedded tune"

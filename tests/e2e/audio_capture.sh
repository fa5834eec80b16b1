#!/usr/bin/env bash
# The demo's real sound: its audio output captured through SDL's disk audio
# driver equals, byte for byte, `wobix-xm render --rate 22050` of the embedded
# tune over the captured length (after the zeros the paused driver writes
# before playback starts; the tune's first frame is itself silent, the start
# of a volume ramp, so both sides skip their leading zero bytes).
#   audio_capture.sh WOBIX WOBIX-XM SOURCE_DIR
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
e2e_run_demo "$1"
e2e_answer no
# The music starts after the loading, which a busy machine makes late: the
# six seconds count from the device's opening (the driver makes its file).
for _ in $(seq 1 900); do
  [ -e "$E2E_DIR/audio.raw" ] || ! e2e_alive && break
  sleep 0.1
done
[ -e "$E2E_DIR/audio.raw" ] || e2e_fail "the audio device was not opened"
# Six seconds of it: the driver writes 88200 bytes a second in real time.
for _ in $(seq 1 600); do
  [ "$(stat -c %s "$E2E_DIR/audio.raw")" -ge $((6 * 88200)) ] && break
  e2e_alive || e2e_fail "the demo ended on its own"
  sleep 0.1
done
[ "$(stat -c %s "$E2E_DIR/audio.raw")" -ge $((6 * 88200)) ] || e2e_fail "not six seconds of sound within 60 s"
e2e_alive || e2e_fail "the demo ended on its own"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_CODE" = 0 ] || e2e_fail "Escape: exit code $E2E_CODE, expected 0"

python3 - "$E2E_DIR/audio.raw" "$2" "$3/data/102.xm" "$E2E_DIR" <<'PY'
import subprocess, sys
raw_path, tool, tune, folder = sys.argv[1:]
raw = open(raw_path, "rb").read()
captured = raw[len(raw) - len(raw.lstrip(b"\0")):]
captured = captured[: len(captured) - len(captured) % 4]
if len(captured) < 22050 * 4:
    sys.exit(f"FAIL: only {len(captured)} bytes of sound captured")
seconds = len(captured) / 4 / 22050 + 3
wav = folder + "/render.wav"
subprocess.run([tool, "render", tune, "--rate", "22050", "--seconds", f"{seconds:.3f}", "-o", wav], check=True)
rendered = open(wav, "rb").read()[44:]
rendered = rendered[len(rendered) - len(rendered.lstrip(b"\0")):]
if rendered[: len(captured)] != captured:
    first = next(i for i in range(len(captured)) if rendered[i] != captured[i])
    sys.exit(f"FAIL: capture differs from the render at byte {first} of {len(captured)}")
print(f"ok: {len(captured)} captured bytes ({len(captured) / 88200:.2f} s) equal the render")
PY

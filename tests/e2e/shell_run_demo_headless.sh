#!/usr/bin/env bash
# make run on a machine without a display: run-demo says so in one line and
# makes a (short) preview: screenshots of the scene and the captured sound.
#   shell_run_demo_headless.sh RUN_DEMO WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
code=0
env -u DISPLAY -u WAYLAND_DISPLAY WOBIX_OUT="$E2E_DIR/out" WOBIX_PREVIEW_SECONDS=3 WOBIX_PREVIEW_INTERVAL=1 \
  timeout -k 2 90 "$1" "$2" >"$E2E_DIR/log" 2>&1 || code=$?
[ "$code" = 0 ] || e2e_fail "run-demo: exit code $code: $(cat "$E2E_DIR/log")"
grep -q '^run-demo: no display here' "$E2E_DIR/log" || e2e_fail "no line about the missing display: $(cat "$E2E_DIR/log")"
shots=$(find "$E2E_DIR/out" -name 'preview-*.png' | wc -l)
[ "$shots" -ge 2 ] || e2e_fail "$shots screenshots: $(cat "$E2E_DIR/log")"
[ -s "$E2E_DIR/out/preview-audio.wav" ] || e2e_fail "no captured sound: $(cat "$E2E_DIR/log")"
grep -q "$E2E_DIR/out/preview-01.png" "$E2E_DIR/log" || e2e_fail "the paths are not printed"
echo "ok: run-demo without a display makes the preview"

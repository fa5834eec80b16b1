#!/usr/bin/env bash
# Without a display the demo says so in one line on stderr and exits with
# code 1 (there is nothing to show a box on), also when SDL could fall back
# to an invisible driver.
#   shell_no_display.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
for case in "unset" "dead"; do
  code=0
  if [ "$case" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -k 2 10 "$1" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || code=$?
  else
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:249 timeout -k 2 10 "$1" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || code=$?
  fi
  [ "$code" = 1 ] || e2e_fail "DISPLAY $case: exit code $code, expected 1"
  [ "$(wc -l <"$E2E_DIR/err")" = 1 ] || e2e_fail "DISPLAY $case: stderr is not one line: $(cat "$E2E_DIR/err")"
  grep -q '^wobix: no display' "$E2E_DIR/err" || e2e_fail "DISPLAY $case: stderr says: $(cat "$E2E_DIR/err")"
  [ ! -s "$E2E_DIR/out" ] || e2e_fail "DISPLAY $case: something on stdout"
done
echo "ok: no display gives one line and exit code 1"

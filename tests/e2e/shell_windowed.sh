#!/usr/bin/env bash
# "No": the binary, copied alone into an empty directory, opens the 800 x 600
# window with its title and class, fills the loading bar (white left of the
# bar's end, grey right of it, exactly in rows 349 to 370 from the top),
# starts the music, shows the scene, ignores other keys, and Escape ends it
# with exit code 0.
#   shell_windowed.sh WOBIX
. "$(dirname "$0")/../../scripts/e2e-lib.sh"
e2e_begin
e2e_start_xvfb 800x600
mkdir "$E2E_DIR/alone"
cp "$1" "$E2E_DIR/alone/wobix"
cd "$E2E_DIR/alone"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_DIR/audio.raw"
e2e_run_demo ./wobix
e2e_answer no

# Screenshots as fast as they come while the bar fills.
window=$(e2e_find_window "Happy Birthday 2 Zelmor and Gulve!")
e2e_grab_for 3 "$E2E_DIR/loading" 25 >/dev/null
mapfile -t steps < <(e2e_loading_steps "$E2E_DIR"/loading-*.xwd | grep -v none)
[ ${#steps[@]} -gt 0 ] || e2e_fail "no loading frame seen"
previous=-1
for step in "${steps[@]}"; do
  [ "$step" -ge "$previous" ] || e2e_fail "the bar went back: steps ${steps[*]}"
  previous=$step
done
[ "$previous" -ge 1 ] || e2e_fail "the bar never showed progress: steps ${steps[*]}"
echo "ok: loading frames at steps $(echo "${steps[@]}" | tr ' ' '\n' | uniq | tr '\n' ' ')"

read -r x y w h < <(e2e_geometry "$window")
[ "$w x $h" = "800 x 600" ] || e2e_fail "window is $w x $h, expected 800 x 600"
[ "$x,$y" = "0,0" ] || e2e_fail "window at $x,$y, expected centred at 0,0 on an 800 x 600 screen"
xprop -id "$window" WM_CLASS | grep -q '"wobix"' || e2e_fail "window class: $(xprop -id "$window" WM_CLASS)"
echo "ok: window 800 x 600 at 0,0, class wobix"

# The scene: no loading frame, something drawn, and the music playing.
for i in $(seq 1 40); do
  e2e_grab "$E2E_DIR/scene.xwd"
  [ "$(e2e_loading_steps "$E2E_DIR/scene.xwd")" = none ] && break
  [ "$i" -lt 40 ] || e2e_fail "still loading after 20 s"
  sleep 0.5
done
[ "$(e2e_lit "$E2E_DIR/scene.xwd")" -gt 0 ] || e2e_fail "the scene shows nothing"
[ -s "$E2E_DIR/audio.raw" ] || e2e_fail "no sound was played (no audio device opened)"
echo "ok: the scene runs and the music plays"

for key in a space Return F11; do e2e_key "$key"; done
# Their presses, releases and text taken (at most 12 messages), it draws on.
e2e_frames 20 || e2e_fail "another key ended the demo"
e2e_key Escape
e2e_wait_exit
[ "$E2E_CODE" = 0 ] || e2e_fail "Escape: exit code $E2E_CODE, expected 0"
if xwininfo -root -tree | grep -q '"Happy Birthday 2 Zelmor and Gulve!"'; then e2e_fail "the window is left"; fi
echo "ok: other keys do nothing, Escape ends with exit code 0"

#!/usr/bin/env bash
# bench_frame: the scene's start-up and frame times under Mesa's software
# OpenGL on an X server of its own (Xvfb on the first free display from :70).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
display=70
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
work=$(mktemp -d)
auth=$work/auth
touch "$auth"
xauth -f "$auth" add :$display . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >/dev/null 2>&1
Xvfb :$display -screen 0 800x600x24 -auth "$auth" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -e /tmp/.X11-unix/X$display ] && DISPLAY=:$display XAUTHORITY=$auth xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
export DISPLAY=:$display XAUTHORITY=$auth SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1
# The bare scene, then the scene with the music playing on SDL's dummy audio
# driver (it takes the sound at real-time pace, so the mixing thread works as
# in the demo); the music run also draws rounds of frames with the music
# stopped and reports the frame rate with music as a share of that.
echo "-- without music"
WOBIX_LAUNCH_NS=$(date +%s%N) timeout -k 5 120 "$here/frame-bench"
echo "-- with music (goal: at least 95 % of the frame rate without)"
WOBIX_LAUNCH_NS=$(date +%s%N) SDL_AUDIODRIVER=dummy timeout -k 5 120 "$here/frame-bench" --music

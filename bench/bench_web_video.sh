#!/usr/bin/env bash
# bench_web_video: "Save video" in headless Chromium (software WebGL) beside
# the native greeting-video on the same machine, both making 12 s at 30 fps,
# then a 60-second browser video for its size. Goal: the browser at most 3x
# the native tool's wall time here; a 60-second video at most 16 MB. The goals
# are printed beside the numbers, not enforced. Builds the video page first
# when build-web/ has none.
set -euo pipefail
root="@CMAKE_SOURCE_DIR@"
here=$(cd "$(dirname "$0")" && pwd)
page=$root/build-web/video.html
[ -f "$page" ] || "$root/scripts/build-web" >/dev/null
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
native=""
if [ -x "$here/../greeting-video" ]; then
  TIMEFORMAT='%R'
  native=$({ time "$here/../greeting-video" --seconds 12 "$work/native.mp4" >/dev/null; } 2>&1)
  echo "native video  12 s at 30 fps: made in $(printf '%6.1f' "$native") s, $(awk -v b="$(stat -c %s "$work/native.mp4")" 'BEGIN { printf "%.2f", b / 1e6 }') MB (greeting-video)"
fi
line=$(NODE_PATH=$root/tests/web/node_modules timeout -k 5 1200 node "$root/bench/web_video.js" "$page" 12)
echo "$line"
if [ -n "$native" ]; then
  web=$(sed -E 's/.*made in +([0-9.]+) s.*/\1/' <<<"$line")
  awk -v w="$web" -v n="$native" 'BEGIN { printf "  browser / native: %.2fx (goal: at most 3x)\n", w / n }'
fi
NODE_PATH=$root/tests/web/node_modules timeout -k 5 1800 node "$root/bench/web_video.js" "$page" 60
echo "  goal: 60 s at most 16 MB"

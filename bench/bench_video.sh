#!/usr/bin/env bash
# bench_video: the greeting video's speed and size. Goals: 12 s of video made
# in at most 36 s on a 2-core machine (software OpenGL, x264 veryfast), and a
# 60-second video under 16 MB. Reports wall time, multiples of real time, the
# CPU time of the tool and its encoder together (steadier than the wall time
# on a shared machine) and the file sizes; the goals are printed beside them,
# not enforced here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
video=$here/../greeting-video
[ -x "$video" ] || { echo "bench_video: $video not built"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() {  # seconds fps
  local out=$work/v-$1-$2.mp4 timing TIMEFORMAT='%R %U %S'
  timing=$({ time "$video" --seconds "$1" --fps "$2" "$out" >/dev/null; } 2>&1)
  read -r wall user system <<<"$timing"
  awk -v s="$1" -v f="$2" -v t="$wall" -v c="$(awk -v u="$user" -v y="$system" 'BEGIN { print u + y }')" \
    -v b="$(stat -c %s "$out")" \
    'BEGIN { printf "video %3d s at %2d fps: made in %6.1f s (%.2f x real time), CPU %6.1f s, %5.2f MB\n", s, f, t, s / t, c, b / 1e6 }'
}
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
measure 12 30
echo "  goal: 12 s at 30 fps in at most 36 s"
measure 12 60
measure 60 30
echo "  goal: 60 s under 16 MB"

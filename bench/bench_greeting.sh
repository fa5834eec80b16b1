#!/usr/bin/env bash
# bench_greeting: whole make-greeting runs as a user makes them, each into a
# data folder that already holds a greeting, so the run makes only what it
# names. Photos are plasma fractals (as noisy as real photos, so JPEG decoding
# costs what it does for a camera's file), made once and kept in the build
# folder. Prints wall time, CPU time and peak memory against the goals.
set -euo pipefail
make_greeting=@MAKE_GREETING@
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/greeting-fixtures
mkdir -p "$fixtures"
make_photo() {  # name width height
  [ -s "$fixtures/$1" ] && return 0
  echo "bench_greeting: making $1 ($2 x $3, once)" >&2
  convert -size "$2x$3" plasma:fractal -quality 90 "$fixtures/$1.tmp.jpg"
  mv "$fixtures/$1.tmp.jpg" "$fixtures/$1"
}
make_photo p12.jpg 4000 3000
make_photo p48.jpg 8000 6000
if [ ! -s "$fixtures/p12-portrait.jpg" ]; then
  cp "$fixtures/p12.jpg" "$fixtures/p12-portrait.jpg"
  exiftool -q -overwrite_original -Orientation=6 -n "$fixtures/p12-portrait.jpg"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_greeting" --out "$work/data" >/dev/null

# run NAME GOAL_SECONDS GOAL_MB ARGS...: one timed run; prints a line and the verdict.
over=0
run() {
  local name=$1 goal_seconds=$2 goal_mb=$3
  shift 3
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$make_greeting" --out "$work/data" "$@" >/dev/null
  read -r wall user system kb <"$work/time"
  local mb=$((kb / 1024)) verdict=ok
  if awk -v w="$wall" -v g="$goal_seconds" 'BEGIN { exit !(w > g) }'; then verdict="over the time goal"; fi
  if [ "$mb" -gt "$goal_mb" ]; then verdict="over the memory goal"; fi
  [ "$verdict" = ok ] || over=1
  printf '%-34s %6.2f s wall (goal %s s)  %5.2f s CPU  %4d MB peak (goal %d MB)  %s\n' "$name" "$wall" \
    "$goal_seconds" "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$mb" "$goal_mb" "$verdict"
}
p=$fixtures
run "one 12-megapixel photo" 1 200 --photo "$p/p12.jpg"
run "one 12-megapixel portrait (EXIF 6)" 1 200 --photo "$p/p12-portrait.jpg"
run "one 48-megapixel photo" 2 200 --photo "$p/p48.jpg"
run "six 12-megapixel photos" 3 200 --photo "$p/p12.jpg" --photo "$p/p12-portrait.jpg" --photo "$p/p12.jpg" \
  --photo "$p/p12-portrait.jpg" --photo "$p/p12.jpg" --photo "$p/p12-portrait.jpg"
run "48-megapixel background" 2 200 --background "$p/p48.jpg"
echo "(load average now: $(cut -d' ' -f1-3 /proc/loadavg); wall times on a busy machine run long)"
exit 0

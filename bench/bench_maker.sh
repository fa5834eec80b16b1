#!/usr/bin/env bash
# bench_maker: the maker page (build-web/maker.html) in headless Chromium;
# builds it first when build-web/ has none. Photos are made with ImageMagick.
set -euo pipefail
root="@CMAKE_SOURCE_DIR@"
maker=$root/build-web/maker.html
[ -f "$maker" ] || "$root/scripts/build-web" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 2000x1500 -seed 7 plasma:fractal -resize 8000x6000! -quality 90 "$work/photo-48mp.jpg"
for i in 1 2; do
  convert -size 800x600 -seed $i plasma:fractal -resize 1600x1200! -quality 90 "$work/photo-small-$i.jpg"
done
for i in 1 2 3 4 5 6 7; do
  convert -size 1000x750 -seed $i plasma:fractal -resize 4000x3000! -quality 90 "$work/photo-12mp-$i.jpg"
done
heif-enc -q 80 -o "$work/photo-12mp.heic" "$work/photo-12mp-1.jpg" >/dev/null  # as an iPhone takes it
NODE_PATH=$root/tests/web/node_modules timeout -k 5 300 node "$root/bench/maker_bench.js" "$maker" "$work"

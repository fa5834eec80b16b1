#!/usr/bin/env bash
# bench_web: the greeting's web page in headless Chromium with software WebGL
# (SwiftShader): start-up from the "No" click to the first scene frame and
# the frame rate over 10 s, next to the native build's frame time under
# llvmpipe (bench_frame). Builds the page first when build-web/ has none.
set -euo pipefail
root="@CMAKE_SOURCE_DIR@"
here=$(cd "$(dirname "$0")" && pwd)
page=$root/build-web/wobix.html
[ -f "$page" ] || "$root/scripts/build-web" >/dev/null
NODE_PATH=$root/tests/web/node_modules timeout -k 5 180 node "$root/bench/web_frames.js" "$page"
if [ -x "$here/bench_frame" ]; then
  echo "native (bench_frame, llvmpipe):"
  "$here/bench_frame" | grep -E '^(renderer|frame time)' | sed 's/^/  /'
fi

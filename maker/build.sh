#!/usr/bin/env bash
# Builds the greeting maker page, build-web/maker.html, from the greeting
# page make web built (OUT_DIR/wobix.html), which it carries inside.
#   maker/build.sh [OUT_DIR]      (default build-web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emcc's optimiser needs acorn from there
[ -f "$out/wobix.html" ] || { echo "maker: $out/wobix.html not found (build the greeting page first)" >&2; exit 1; }
mkdir -p "$out/maker"
cd "$root"
sources=(maker/rules.cpp maker/slots.cpp greeting/greeting_data.cpp tools/make-greeting/common.cpp module/*.cpp stream/*.cpp)
rebuild=0
[ -f "$out/maker/rules.js" ] || rebuild=1
for source in "${sources[@]}" maker/*.h greeting/*.h module/*.h stream/*.h tools/make-greeting/greeting.h; do
  [ "$source" -nt "$out/maker/rules.js" ] && rebuild=1
done
if [ $rebuild = 1 ]; then
  emcc -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -I"$root" "${sources[@]}" -o "$out/maker/rules.js" \
    -sMODULARIZE=1 -sEXPORT_NAME=createMakerRules -sSINGLE_FILE=1 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 \
    -sEXPORTED_FUNCTIONS=_malloc,_free -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAPF64,UTF8ToString,stringToUTF8,lengthBytesUTF8
fi
python3 maker/assemble.py "$out/maker.html" maker/maker.html "$out/maker/rules.js" "$out/wobix.html" VERSION "$root" \
  greeting/data_block.js maker/rules.js maker/pictures.js maker/lettering.js maker/tune.js maker/greeting.js \
  maker/pages.js maker/preview.js maker/main.js
# "Save video": the web video's script (scripts/build-web-video) in its place.
"$root/scripts/build-web-video" "$out" >/dev/null
python3 - "$out/maker.html" "$out/web_video.js" <<'PY'
import os, re, sys
page, script = sys.argv[1:3]
code = re.sub(r"</(script)", r"<\\/\1", open(script, encoding="utf-8").read(), flags=re.I)
text = open(page, encoding="utf-8").read()
assert text.count("@MAKER_VIDEO@") == 1, page + " must hold @MAKER_VIDEO@ once"
open(page + ".tmp", "w", encoding="utf-8").write(text.replace("@MAKER_VIDEO@", code))
os.replace(page + ".tmp", page)
PY
echo "maker: $out/maker.html ($(stat -c %s "$out/maker.html") bytes)"

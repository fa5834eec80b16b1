#!/bin/sh
# The occasions library gives the same bytes natively and as WebAssembly (the
# maker's page): tests/occasions_bytes.cpp built with em++ and run under
# Node.js prints what the native build prints.
# Usage: occasions_wasm_check.sh SOURCE_DIR BINARY_DIR NATIVE_PROGRAM
set -eu
src=$1
out=$2/occasions-wasm
native=$3
mkdir -p "$out"
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ -std=c++20 -O2 -ffp-contract=off -I"$src" -I"$2/generated" \
  -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1 -sENVIRONMENT=node "$src/tests/occasions_bytes.cpp" \
  "$src"/greeting/occasions/*.cpp "$src/greeting/greeting_data.cpp" "$src/greeting/greeting_rules.cpp" \
  "$src/greeting/greeting_tga.cpp" "$src/xmwrite/xm_writer.cpp" "$src"/module/*.cpp "$src"/stream/*.cpp \
  -o "$out/occasions_bytes.js"
"$native" > "$out/native.txt"
node "$out/occasions_bytes.js" > "$out/web.txt"
if ! diff "$out/native.txt" "$out/web.txt" > "$out/differences.txt"; then
  echo "occasions: WebAssembly gives other bytes than the native build ($(grep -c '^<' "$out/differences.txt") resources; $out/differences.txt)"
  exit 1
fi
echo "occasions: the same bytes natively and in WebAssembly for $(wc -l < "$out/native.txt") resources"

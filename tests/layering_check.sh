#!/usr/bin/env bash
# The layering, checked in the sources: one line per finding (file:line: what).
# - Only platform/ may reach SDL or the operating system: no SDL_ name and no
#   system window, GL-context or thread header anywhere else in the product's
#   code. GL and GLU come through platform/gl.h; the offscreen scene (offscreen/),
#   which draws into memory, makes its own context with OSMesa.
# - The music side (module/, engine/, mixer/, stream/) builds and runs with
#   no platform at all.
# - The platform sits at the bottom: no file under platform/ includes a header
#   of any other folder of the project, and its CMake files name no other
#   folder's files; where it must call up, the layer above registers a
#   function with it.
# - Tools share libraries, not each other's files: no file under tools/A
#   includes a file of tools/B, and no CMake file of tools/A compiles one.
#   The maker page (maker/) is a tool too.
set -euo pipefail
cd "${1:?usage: layering_check.sh SOURCE_DIR}"
tools=(tools/*/ maker/)  # each a tool: tools/A/, and the maker page
folders=(app assets scene music stream module engine mixer songrender greeting offscreen video webvideo xmwrite tools)
findings=0

# Prints one finding.
Report() {  # file line text
  echo "$1:$2: $3"
  findings=$((findings + 1))
}

# The folder of the project an include names, as the compiler finds it (the
# source root is on the include path): "mixer" for "mixer/mixer.h" and for
# "../../mixer/mixer.h" seen from platform/web/. A relative name is taken
# from the including file's folder, as the compiler takes it first.
IncludedPath() {  # including-file include-name
  local dir name=$2
  dir=$(dirname "$1")
  if [[ $name == ./* || $name == ../* || -e $dir/$name ]]; then
    realpath -m --relative-to=. "$dir/$name"
  elif [[ $name == */* ]]; then
    realpath -m --relative-to=. "$name"
  fi
}

while IFS=: read -r file line text; do
  Report "$file" "$line" "platform code outside platform/: ${text#"${text%%[![:space:]]*}"}"
done < <(grep -rnE '\bSDL_|#include *[<"](SDL|windows\.h|mmsystem\.h|X11/|GL/|GLES2/|emscripten|pthread\.h)' \
           --include='*.cpp' --include='*.h' "${folders[@]}" | grep -v '^offscreen/.*GL/osmesa\.h' || true)

while IFS=: read -r file line _; do
  Report "$file" "$line" "includes the platform: module/, engine/, mixer/ and stream/ build without one"
done < <(grep -rnE '#include *"platform/' --include='*.cpp' --include='*.h' module engine mixer stream || true)

# Upward from platform/: quoted includes that resolve to another folder.
while IFS=: read -r file line text; do
  [[ $text =~ \"([^\"]*)\" ]] || continue
  path=$(IncludedPath "$file" "${BASH_REMATCH[1]}")
  [ -n "$path" ] || continue
  top=${path%%/*}
  if [ "$top" != platform ] && [ "$path" != "$top" ]; then
    Report "$file" "$line" "includes $path: platform/ must not reach a folder above it ($top/)"
  fi
done < <(grep -rnE '^\s*#\s*include\s*"' --include='*.cpp' --include='*.h' --include='*.inc' platform || true)

# Upward from platform/'s CMake files: a source or a library of another folder.
project_folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' ! -name platform -printf '%f\n' |
                  paste -sd'|')
while IFS=: read -r file line text; do
  code=${text%%#*}
  what=$(grep -oE "(CMAKE_SOURCE_DIR\}|\.\./)/?($project_folders)/|\bwobix_($project_folders)\b" <<<"$code" | head -1 || true)
  if [ -n "$what" ]; then
    Report "$file" "$line" "names ${what#CMAKE_SOURCE_DIR\}}: platform/ must not reach a folder above it"
  fi
done < <(grep -rnE "(CMAKE_SOURCE_DIR\}|\.\./)/?($project_folders)/|\bwobix_($project_folders)\b" \
           --include='CMakeLists.txt' --include='*.cmake' platform || true)

# Sideways between tools: includes that name tools/ or climb out with "../".
while IFS=: read -r file line text; do
  tool=${file#tools/}
  tool=${tool%%/*}
  home=tools/$tool && [[ $file == tools/* ]] || home=$tool
  [[ $text =~ \"([^\"]*)\" ]] || continue
  path=$(IncludedPath "$file" "${BASH_REMATCH[1]}")
  if [[ $path == tools/*/* ]]; then
    other=${path#tools/}
    other=${other%%/*}
    if [ "$other" != "$tool" ]; then
      Report "$file" "$line" "includes $path: $home must not use a file of tools/$other (share a library below them)"
    fi
  fi
done < <(grep -rnE '^\s*#\s*include\s*"(tools/|\.\./)' --include='*.cpp' --include='*.h' --include='*.inc' "${tools[@]}" || true)

# Sideways between tools: a CMake file of one tool naming a file of another
# (comments aside).
while IFS=: read -r file line text; do
  tool=${file#tools/}
  tool=${tool%%/*}
  home=tools/$tool && [[ $file == tools/* ]] || home=$tool
  code=${text%%#*}
  for other in $(grep -oE '(tools/|\.\./)[A-Za-z0-9_.-]+/' <<<"$code" | sed -E 's#^(tools/|\.\./)##; s#/$##' | sort -u); do
    if [ "$other" != "$tool" ] && [ -d "tools/$other" ]; then
      Report "$file" "$line" "compiles a file of tools/$other: $home must not (share a library below them)"
    fi
  done
done < <(grep -rnE '(tools/|\.\./)' --include='CMakeLists.txt' --include='*.cmake' "${tools[@]}" || true)

if [ $findings -gt 0 ]; then
  echo "layering: $findings finding(s)"
  exit 1
fi
echo "layering: only platform/ reaches SDL and the operating system; platform/ reaches nothing above it; no tool uses another's files"

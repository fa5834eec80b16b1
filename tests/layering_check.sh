#!/usr/bin/env bash
# Only platform/ may reach SDL or the operating system: no SDL_ name and no
# system window, GL-context or thread header anywhere else in the product's
# code. GL and GLU come through platform/gl.h; the frame renderer, a tool
# that draws into memory, makes its own offscreen context with OSMesa.
set -euo pipefail
cd "${1:?usage: layering_check.sh SOURCE_DIR}"
folders=(app assets scene music stream module engine mixer tools)
status=0
if hits=$(grep -rnE '\bSDL_|#include *[<"](SDL|windows\.h|mmsystem\.h|X11/|GL/|GLES2/|emscripten|pthread\.h)' \
    --include='*.cpp' --include='*.h' "${folders[@]}" | grep -v '^tools/frame-renderer/.*GL/osmesa\.h'); then
  echo "platform code outside platform/:"
  echo "$hits"
  status=1
fi
# The music side builds and runs with no platform at all.
if hits=$(grep -rnE '#include *"platform/' --include='*.cpp' --include='*.h' module engine mixer stream); then
  echo "module/, engine/, mixer/ and stream/ must not include the platform:"
  echo "$hits"
  status=1
fi
[ $status -eq 0 ] && echo "layering: only platform/ reaches SDL and the operating system"
exit $status

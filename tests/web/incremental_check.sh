#!/usr/bin/env bash
# The web build rebuilds what changed and nothing else: after one source
# changes (its object made older than the source, as an edit does, without
# touching the checkout), a build compiles that one file, relinks the program
# and reassembles the page; a second build then finds nothing to do.
#   tests/web/incremental_check.sh WEB_BUILD_DIR     (a built scripts/build-web folder)
set -uo pipefail
dir=${1:?usage: incremental_check.sh WEB_BUILD_DIR}
[ -f "$dir/build.ninja" ] || { echo "FAIL: $dir is no configured web build"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# name | object (under the build folder) | the page it ends in
cases=(
  "a library's source (the mixer)|mixer/CMakeFiles/wobix_mixer.dir/mix.cpp.o|wobix.html"
  "the web back end|platform/CMakeFiles/wobix_platform_web.dir/web/platform.cpp.o|wobix.html"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name object page <<<"$row"
  before=$failures
  if [ ! -f "$dir/$object" ]; then
    fail "$name: no object $object in $dir"
    continue
  fi
  touch -d '2000-01-01 00:00:00' "$dir/$object"
  log=$(cmake --build "$dir" -j 2 2>&1) || { fail "$name: the build failed: $log"; continue; }
  compiled=$(grep -E 'Building (C|CXX) object' <<<"$log" | sed -E 's/.*Building (C|CXX) object //')
  if [ "$compiled" != "$object" ]; then
    fail "$name: compiled [$(tr '\n' ' ' <<<"$compiled")], wanted [$object] alone"
  fi
  grep -q 'Linking CXX executable' <<<"$log" || fail "$name: the program was not relinked"
  grep -q "Assembling $page" <<<"$log" || fail "$name: $page was not reassembled"
  again=$(cmake --build "$dir" -j 2 2>&1)
  grep -q 'no work to do' <<<"$again" || fail "$name: a second build still did: $again"
  [ "$failures" -eq "$before" ] && echo "ok: $name: compiled $object alone, relinked, reassembled $page, then nothing to do"
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS"

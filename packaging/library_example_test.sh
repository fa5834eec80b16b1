#!/usr/bin/env bash
# docs/example.c built against libwobix renders a module exactly as
# wobix-xm render does, byte for byte: with one player at the default rate,
# and with two players on two threads at 48000 Hz; a file that is no module
# gets the library's sentence and exit code 1.
#   packaging/library_example_test.sh EXAMPLE WOBIX_XM MODULE.xm
set -uo pipefail
example=$1 player=$2 module=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/wobix-library-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*"
  exit 1
}
cp "$module" "$work/a.xm"
cp "$module" "$work/b.xm"
"$player" render "$work/a.xm" -o "$work/reference.wav" >/dev/null 2>&1 || fail "wobix-xm render failed"
"$player" render "$work/a.xm" --rate 48000 -o "$work/reference48.wav" >/dev/null 2>&1 || fail "wobix-xm render --rate 48000 failed"
"$example" "$work/a.xm" "$work/one.wav" || fail "example IN OUT failed"
cmp "$work/reference.wav" "$work/one.wav" || fail "example's WAV differs from wobix-xm render's"
head -c 4096 /dev/urandom >"$work/noise.xm"
code=0
"$example" "$work/noise.xm" "$work/noise.wav" 2>"$work/noise.err" || code=$?
[ "$code" = 1 ] || fail "example on a file that is no module: exit code $code, not 1"
[ ! -e "$work/noise.wav" ] || fail "example left noise.wav behind for a module it refused"
grep -q 'noise.xm: not an XM module' "$work/noise.err" || fail "example on noise says: $(cat "$work/noise.err")"
"$example" --rate 48000 "$work/a.xm" "$work/two-a.wav" "$work/b.xm" "$work/two-b.wav" ||
  fail "example with two players on two threads failed"
cmp "$work/reference48.wav" "$work/two-a.wav" || fail "the first thread's WAV differs from wobix-xm render --rate 48000"
cmp "$work/reference48.wav" "$work/two-b.wav" || fail "the second thread's WAV differs from wobix-xm render --rate 48000"
echo "example renders as wobix-xm render ($(stat -c %s "$work/one.wav") bytes; two threads at 48000 Hz: $(stat -c %s "$work/two-a.wav") bytes each); noise: $(cat "$work/noise.err")"

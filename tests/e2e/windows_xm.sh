#!/usr/bin/env bash
# wobix-xm.exe under Wine: `render` of the embedded tune gives the same bytes
# as the Linux build's wobix-xm (same player, same arithmetic), also on
# standard output (binary, not text); an existing output is kept without
# --force and replaced with it; and a file that is not a module is refused
# with exit code 1 and one line, no crash.
#   windows_xm.sh PREFIX BUILD_WIN_DIR WOBIX_XM SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
win_begin "$1"
tool=$2/wobix-xm.exe
xm=$3
win_require_prefix
[ -f "$tool" ] || win_fail "$tool is missing (scripts/build-windows)"
unset DISPLAY  # a console program: no window system needed
cp "$4/data/102.xm" "$WIN_DIR/tune.xm"
cd "$WIN_DIR"
"$xm" render tune.xm --rate 22050 --seconds 20 -o linux.wav >/dev/null 2>&1 || win_fail "wobix-xm render failed"
code=0
wine "$tool" render tune.xm --rate 22050 --seconds 20 -o windows.wav >run.out 2>&1 || code=$?
[ "$code" = 0 ] || win_fail "wobix-xm.exe render: exit code $code"
cmp -s linux.wav windows.wav || win_fail "wobix-xm.exe render differs from the Linux render ($(cmp linux.wav windows.wav 2>&1))"
win_ok "wobix-xm.exe render equals the Linux render, $(stat -c %s windows.wav) bytes"

wine "$tool" render tune.xm --rate 22050 --seconds 20 -o - >stdout.wav 2>run.out || win_fail "wobix-xm.exe render -o - failed"
cmp -s linux.wav stdout.wav || win_fail "wobix-xm.exe render -o - differs from the Linux render"
win_ok "wobix-xm.exe render -o - writes the same bytes to standard output"

code=0
wine "$tool" render tune.xm --rate 8000 --seconds 1 -o windows.wav >run.out 2>&1 || code=$?
[ "$code" = 1 ] && grep -q -- "--force" run.out || win_fail "an existing output: exit code $code, $(head -n 1 run.out)"
cmp -s linux.wav windows.wav || win_fail "an existing output was changed without --force"
wine "$tool" render tune.xm --rate 8000 --seconds 1 -o windows.wav --force >run.out 2>&1 || win_fail "render --force failed"
[ "$(stat -c %s windows.wav)" = 32044 ] || win_fail "render --force did not replace the output"
win_ok "an existing output is kept without --force and replaced with it"

head -c 300 tune.xm >cut.xm
code=0
wine "$tool" info cut.xm >run.out 2>&1 || code=$?
[ "$code" = 1 ] || win_fail "wobix-xm.exe info of a cut module: exit code $code, expected 1"
grep -q "cannot load cut.xm" run.out || win_fail "wobix-xm.exe info of a cut module: no reason given"
win_ok "a cut module is refused with exit code 1: $(grep 'cannot load' run.out | head -n 1 | tr -d '\r')"

#!/usr/bin/env bash
# Makes the one Wine prefix every Windows test of the run shares: a fresh
# prefix (its boot takes about 11 s), with Wine's X11 driver told not to leave
# the windows to a window manager (there is none on Xvfb): Wine then gives the
# keyboard focus to the active window itself and draws the caption.
#   windows_prefix.sh PREFIX
set -euo pipefail
. "$(dirname "$0")/windows_lib.sh"
prefix=$1
rm -rf "$prefix" "$prefix.home"
mkdir -p "$(dirname "$prefix")"
win_begin "$prefix"
win_start_xvfb 800x600
wineboot -i >"$WIN_DIR/boot.out" 2>&1 || win_fail "wineboot: $(tail -n 3 "$WIN_DIR/boot.out")"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$WIN_DIR/reg.out" 2>&1 ||
  win_fail "wine reg add: $(tail -n 3 "$WIN_DIR/reg.out")"
wineserver -w
[ -f "$prefix/user.reg" ] && grep -q '"Managed"="N"' "$prefix/user.reg" || win_fail "the prefix does not hold Managed=N"
win_ok "Wine prefix at $prefix"

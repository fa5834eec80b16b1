#!/usr/bin/env bash
# The release as a person gets it (the release stage of make test):
# scripts/release makes dist/ from the suite's own build folders, then the
# package is checked with lintian, installed with apt (dependencies resolved),
# its programs run from PATH as a user runs them, purged, and checked to
# leave nothing behind; the library's packages (libwobix1, libwobix-dev) are
# checked, installed, built against with pkg-config and with CMake as
# docs/library.md says, and purged; the npm package wobix-player is
# installed into an empty folder and run in Node.js and Chromium; the
# Windows zip is unpacked and its player run under Wine; SHA256SUMS is
# checked. Every check runs even when an earlier one
# failed (where it can), prints one line, and becomes one test case of the
# JUnit report.
#   packaging/release_test.sh [JUNIT.xml]
# Environment: WOBIX_BUILD (build), WOBIX_WIN_BUILD (build-win), WOBIX_WEB_DIR
# (the suite's page in build/web when it is there, else make web).
# Needs root (apt-get install and purge).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
junit=${1:-}
version=$(head -n 1 VERSION)
export WOBIX_BUILD=${WOBIX_BUILD:-build}
export WOBIX_WIN_BUILD=${WOBIX_WIN_BUILD:-build-win}
if [ -z "${WOBIX_WEB_DIR:-}" ] && [ -f "$WOBIX_BUILD/web/wobix.html" ]; then
  export WOBIX_WEB_DIR=$WOBIX_BUILD/web
fi
build=$(realpath "$WOBIX_BUILD")
deb=$root/dist/wobix_${version}_amd64.deb
zip=$root/dist/wobix-$version-windows-x86_64.zip
lib_deb=$root/dist/libwobix1_${version}_amd64.deb
dev_deb=$root/dist/libwobix-dev_${version}_amd64.deb
npm_tgz=$root/dist/wobix-player-$version.tgz
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
work=$(mktemp -d "${TMPDIR:-/tmp}/wobix-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
cases=()
failed=0

# check NAME COMMAND...: runs COMMAND (a function of this file) with its
# output in $work/NAME.out; its last line is the check's one line.
check() {
  local name=$1 status start
  shift
  start=$(date +%s)
  "$@" >"$work/$name.out" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok   $name: $(tail -n 1 "$work/$name.out")"
  else
    failed=$((failed + 1))
    echo "FAIL $name:"
    tail -n 30 "$work/$name.out" | sed 's/^/     /'
  fi
  cases+=("$name $status $(($(date +%s) - start))")
  return "$status"
}

write_junit() {
  [ -n "$junit" ] || return 0
  python3 - "$junit" "$work" "${cases[@]}" <<'PY'
import sys
from xml.sax.saxutils import escape, quoteattr
out, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<testsuite name="release" tests="%d">' % len(cases)]
for case in cases:
    name, status, seconds = case.split()
    text = open("%s/%s.out" % (work, name), encoding="utf-8", errors="replace").read()
    lines.append('<testcase name=%s classname="release" time="%s" status="run">' % (quoteattr(name), seconds))
    if status != "0":
        lines.append('<failure message="failed"/>')
    lines.append("<system-out>%s</system-out></testcase>" % escape(text))
lines.append("</testsuite>")
open(out, "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
}

# The checks ----------------------------------------------------------------

make_release() {
  scripts/release
}

package_made() {
  [ -f "$deb" ] || { echo "$deb was not made"; return 1; }
  [ -f "$zip" ] || { echo "$zip was not made"; return 1; }
  local field
  field=$(dpkg-deb -f "$deb" Version)
  [ "$field" = "$version" ] || { echo "the package's version is $field, VERSION says $version"; return 1; }
  echo "$(basename "$deb") ($(stat -c %s "$deb") bytes, version $field), $(basename "$zip")"
}

lintian_clean() {
  lintian --allow-root "$deb" >"$work/lintian.txt" 2>&1
  cat "$work/lintian.txt"
  if grep -q '^E:' "$work/lintian.txt"; then
    echo "lintian reports $(grep -c '^E:' "$work/lintian.txt") errors"
    return 1
  fi
  echo "no errors, $(grep -c '^W:' "$work/lintian.txt") warnings (listed in docs/release.md)"
}

# Every file a user is promised, at its place.
package_contents() {
  local listing path missing=0
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
  for path in /usr/games/wobix /usr/bin/wobix-xm /usr/bin/make-greeting /usr/bin/greeting-video \
    /usr/share/man/man6/wobix.6.gz /usr/share/man/man1/wobix-xm.1.gz /usr/share/man/man1/make-greeting.1.gz \
    /usr/share/man/man1/greeting-video.1.gz /usr/share/bash-completion/completions/wobix-xm \
    /usr/share/bash-completion/completions/make-greeting /usr/share/bash-completion/completions/greeting-video \
    /usr/share/zsh/vendor-completions/_wobix-xm /usr/share/zsh/vendor-completions/_make-greeting \
    /usr/share/zsh/vendor-completions/_greeting-video /usr/share/applications/wobix.desktop \
    /usr/share/icons/hicolor/48x48/apps/wobix.png /usr/share/icons/hicolor/256x256/apps/wobix.png \
    /usr/share/doc/wobix/copyright /usr/share/doc/wobix/changelog.gz /usr/share/wobix/wobix.html; do
    grep -qx "$path" <<<"$listing" || { echo "missing: $path"; missing=1; }
  done
  for path in "$root"/data/[0-9]*.*; do
    grep -qx "/usr/share/wobix/data/${path##*/}" <<<"$listing" || { echo "missing: /usr/share/wobix/data/${path##*/}"; missing=1; }
  done
  [ "$missing" = 0 ] || return 1
  echo "$(grep -vc '/$' <<<"$listing") files, every promised one in place"
}

package_maker_page() {
  # The whole listing first: grep -q stops reading at the match, and under
  # pipefail dpkg-deb's broken pipe would fail the check.
  dpkg-deb -c "$deb" >"$work/contents.txt" || return 1
  grep -q ' \./usr/share/wobix/maker\.html$' "$work/contents.txt" ||
    { echo "the package has no /usr/share/wobix/maker.html"; return 1; }
  echo "/usr/share/wobix/maker.html"
}

apt_install() {
  apt-get -o DPkg::Lock::Timeout=600 -qq purge -y wobix >/dev/null 2>&1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq install -y "$deb" || return 1
  dpkg-query -W -f='${Status} ${Version}\n' wobix
  dpkg -L wobix | sort >"$work/installed.list"
  echo "installed with apt: $(dpkg-query -W -f='${Version} (Depends: ${Depends})' wobix)"
}

# Runs a command as a user would: from PATH, in a folder of their own.
as_user() {
  (cd "$work/home" && env -i HOME="$work/home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8 "$@")
}

installed_xm() {
  [ "$(as_user sh -c 'command -v wobix-xm')" = /usr/bin/wobix-xm ] || { echo "wobix-xm is not /usr/bin/wobix-xm on PATH"; return 1; }
  local shown
  shown=$(as_user wobix-xm --version) || return 1
  [[ " $shown " == *" $version "* ]] || { echo "wobix-xm --version says '$shown', VERSION says $version"; return 1; }
  cp /usr/share/wobix/data/102.xm "$work/home/tune.xm"
  as_user wobix-xm render tune.xm --seconds 3 --rate 22050 -o installed.wav || return 1
  "$build/wobix-xm" render "$work/home/tune.xm" --seconds 3 --rate 22050 -o "$work/built.wav" --force || return 1
  cmp "$work/home/installed.wav" "$work/built.wav" || { echo "the installed render differs from the build's"; return 1; }
  echo "wobix-xm --version: $shown; render of the installed tune equals the build's ($(stat -c %s "$work/built.wav") bytes)"
}

man_pages() {
  local page path
  for page in 1:wobix-xm 1:make-greeting 1:greeting-video 6:wobix; do
    path=$(as_user man -w "${page#*:}") || { echo "man -w ${page#*:} finds nothing"; return 1; }
    [ "$path" = "/usr/share/man/man${page%%:*}/${page#*:}.${page%%:*}.gz" ] || { echo "man -w ${page#*:}: $path"; return 1; }
    # man's own check of the page: no warnings from groff.
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>"$work/man.warnings" >"$work/man.txt"
    [ ! -s "$work/man.warnings" ] || { echo "${page#*:}: $(head -n 3 "$work/man.warnings")"; return 1; }
    grep -q "EXIT STATUS" "$work/man.txt" || { echo "${page#*:}: no EXIT STATUS section"; return 1; }
  done
  grep -q -- '--solo' <(as_user man wobix-xm 2>/dev/null) || { echo "man wobix-xm does not show --solo"; return 1; }
  echo "man -w finds all four pages; groff has no warnings"
}

completions() {
  local tool got
  for tool in wobix-xm make-greeting greeting-video; do
    got=$(bash -c '. /usr/share/bash-completion/bash_completion; _completion_loader "$1"; complete -p "$1"' _ "$tool") ||
      { echo "bash: no completion for $tool"; return 1; }
    echo "$got"
    zsh -fc "[[ -n \$^fpath/_$tool(N) ]]" || { echo "zsh: _$tool is not on zsh's fpath"; return 1; }
  done
  # A completion that works: "wobix-xm render --so<Tab>" offers --solo.
  got=$(bash -c '. /usr/share/bash-completion/bash_completion; _completion_loader wobix-xm
    COMP_WORDS=(wobix-xm render tune.xm --so); COMP_CWORD=3; COMP_LINE="wobix-xm render tune.xm --so"
    COMP_POINT=${#COMP_LINE}; _wobix_xm; echo "${COMPREPLY[*]}"')
  [ "$got" = "--solo" ] || { echo "bash: wobix-xm render --so<Tab> offers '$got'"; return 1; }
  echo "bash and zsh completions for the three tools; wobix-xm render --so<Tab> gives --solo"
}

desktop_entry() {
  desktop-file-validate /usr/share/applications/wobix.desktop || return 1
  local size
  for size in 48 128 256; do
    [ "$(identify -format '%m %wx%h' "/usr/share/icons/hicolor/${size}x$size/apps/wobix.png")" = "PNG ${size}x$size" ] ||
      { echo "the ${size}x$size icon is not a ${size}x$size PNG"; return 1; }
  done
  echo "wobix.desktop is valid; icons 48, 128, 256"
}

installed_demo() {
  [ "$(as_user sh -c 'command -v wobix')" = /usr/games/wobix ] || { echo "wobix is not /usr/games/wobix on PATH"; return 1; }
  ! ldd /usr/games/wobix | grep 'not found' || return 1
  local code=0
  as_user timeout -k 2 20 wobix >"$work/demo.out" 2>&1 || code=$?
  cat "$work/demo.out"
  [ "$code" = 1 ] && grep -q 'no display' "$work/demo.out" ||
    { echo "wobix without a display: exit code $code"; return 1; }
  echo "/usr/games/wobix starts and says there is no display"
}

# Installed programs need nothing of the tree they were built in: with that
# tree hidden (an empty tmpfs over it, in a mount namespace of their own),
# make-greeting in an empty folder writes ./data from share/, and
# greeting-video makes a video from its default data.
source_tree_hidden() {
  mkdir -p "$work/hidden"
  unshare --mount sh -c '
    mount -t tmpfs tmpfs "$1" || { echo "cannot hide $1"; exit 1; }
    [ -z "$(ls -A "$1")" ] || { echo "$1 is still visible"; exit 1; }
    cd "$2" || exit 1
    env -i HOME="$2" PATH=/usr/bin:/bin:/usr/games LANG=C.UTF-8 make-greeting || exit 1
    env -i HOME="$2" PATH=/usr/bin:/bin:/usr/games LANG=C.UTF-8 greeting-video --seconds 1 hidden.mp4 || exit 1
  ' sh "$root" "$work/hidden" || return 1
  cmp "$work/hidden/data/102.xm" /usr/share/wobix/data/102.xm || return 1
  [ -s "$work/hidden/hidden.mp4" ] || { echo "greeting-video wrote no hidden.mp4"; return 1; }
  echo "with $root hidden, make-greeting wrote ./data and greeting-video a video"
}

installed_make_greeting() {
  mkdir -p "$work/home/empty"
  (cd "$work/home/empty" && env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 make-greeting) \
    >"$work/mg.out" 2>&1 || { cat "$work/mg.out"; return 1; }
  cat "$work/mg.out"
  [ -f "$work/home/empty/data/140.txt" ] && [ -f "$work/home/empty/data/102.xm" ] ||
    { echo "make-greeting in an empty folder wrote no ./data"; return 1; }
  grep -q "$work/home/empty/data" "$work/mg.out" || { echo "make-greeting did not say where it wrote"; return 1; }
  cmp "$work/home/empty/data/102.xm" /usr/share/wobix/data/102.xm || return 1
  echo "make-greeting in an empty folder wrote ./data and said so"
}

installed_video() {
  as_user greeting-video --seconds 2 short.mp4 || return 1
  local streams
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/home/short.mp4" | sort | tr '\n' ' ')
  [ "$streams" = "aac h264 " ] || { echo "short.mp4 has streams: $streams"; return 1; }
  as_user greeting-video --data /usr/share/wobix/data --seconds 2 data.mp4 || return 1
  echo "greeting-video --seconds 2 wrote an H.264 + AAC video, also from --data /usr/share/wobix/data"
}

# The one version in every download: the pages and the video say it too.
version_everywhere() {
  local bad=0 file
  for file in wobix.html maker.html; do
    [ -f "$root/dist/$file" ] || { echo "dist/$file is missing"; bad=1; continue; }
    grep -q -F "$version" "$root/dist/$file" || { echo "dist/$file does not show $version"; bad=1; }
  done
  ffprobe -v error -show_entries format_tags -of default=nw=1 "$root/dist/wobix.mp4" | grep -F "$version" >/dev/null ||
    { echo "wobix.mp4's metadata does not show $version"; bad=1; }
  [ "$bad" = 0 ] || return 1
  echo "the pages and the video show $version"
}

purge() {
  apt-get -o DPkg::Lock::Timeout=600 -qq purge -y wobix >/dev/null || return 1
  ! dpkg-query -W -f='${Status}\n' wobix 2>/dev/null | grep installed >/dev/null || { echo "wobix is still installed"; return 1; }
  local path left=0
  while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ]; then
      case $path in /usr/share/wobix* | /usr/share/doc/wobix*) echo "left behind: $path/"; left=1 ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
      echo "left behind: $path"
      left=1
    fi
  done <"$work/installed.list"
  [ "$left" = 0 ] || return 1
  echo "purged: none of the $(wc -l <"$work/installed.list") paths it installed is left"
}

windows_zip() {
  mkdir -p "$work/zip"
  (cd "$work/zip" && unzip -q "$zip") || return 1
  local folder=$work/zip/wobix-$version-windows-x86_64
  [ "$(cd "$folder" && ls | tr '\n' ' ')" = "README.txt wobix-xm.exe wobix.exe " ] ||
    { echo "the zip holds: $(cd "$work/zip" && find . -type f | tr '\n' ' ')"; return 1; }
  grep -q "wobix $version for Windows" "$folder/README.txt" || { echo "README.txt does not name $version"; return 1; }
  # Wine with the suite's prefix when it is there (else a new one boots, about 11 s).
  (
    . tests/e2e/windows_lib.sh
    win_begin "$build/windows-wine/prefix"
    unset DISPLAY
    cp "$root/data/102.xm" "$WIN_DIR/tune.xm"
    cd "$WIN_DIR"
    wine "$folder/wobix-xm.exe" --version >version.out 2>&1 || win_fail "wobix-xm.exe --version failed"
    shown=$(tr -d '\r' <version.out)
    [[ " $shown " == *" $version "* ]] || win_fail "wobix-xm.exe --version says '$shown', VERSION says $version"
    wine "$folder/wobix-xm.exe" render tune.xm --rate 22050 --seconds 3 -o windows.wav >run.out 2>&1 ||
      win_fail "wobix-xm.exe render failed"
    "$build/wobix-xm" render tune.xm --rate 22050 --seconds 3 -o linux.wav >/dev/null 2>&1 || win_fail "wobix-xm render failed"
    cmp -s linux.wav windows.wav || win_fail "wobix-xm.exe's render differs from the Linux render"
    echo "the zip's wobix-xm.exe under Wine: --version $shown, a render equal to the Linux one"
  )
}

checksums() {
  [ -f "$root/dist/SHA256SUMS" ] || { echo "dist/SHA256SUMS is missing"; return 1; }
  (cd "$root/dist" && sha256sum -c SHA256SUMS) || return 1
  local file
  for file in "$(basename "$deb")" "$(basename "$zip")" wobix.html maker.html wobix.mp4 "$(basename "$lib_deb")" \
    "$(basename "$dev_deb")" "$(basename "$npm_tgz")"; do
    grep -q "  $file\$" "$root/dist/SHA256SUMS" || { echo "SHA256SUMS does not cover $file"; return 1; }
  done
  echo "sha256sum -c: every file of dist/ matches, all eight downloads covered"
}

# The library: libwobix1 and libwobix-dev ----------------------------------------

library_packages_made() {
  local package field
  for package in "$lib_deb" "$dev_deb"; do
    [ -f "$package" ] || { echo "$package was not made"; return 1; }
    field=$(dpkg-deb -f "$package" Version)
    [ "$field" = "$version" ] || { echo "${package##*/}: version $field, VERSION says $version"; return 1; }
  done
  field=$(dpkg-deb -f "$dev_deb" Depends)
  [ "$field" = "libwobix1 (= $version)" ] || { echo "libwobix-dev depends on '$field', not libwobix1 (= $version)"; return 1; }
  dpkg-deb --ctrl-tarfile "$lib_deb" | tar -xO ./shlibs >"$work/shlibs" 2>/dev/null
  grep -qx "libwobix 1 libwobix1 (>= $version)" "$work/shlibs" || { echo "libwobix1's shlibs: $(cat "$work/shlibs")"; return 1; }
  echo "${lib_deb##*/}, ${dev_deb##*/} (Depends: $field); shlibs: $(cat "$work/shlibs")"
}

library_lintian() {
  lintian --allow-root "$lib_deb" "$dev_deb" >"$work/lintian-library.txt" 2>&1
  cat "$work/lintian-library.txt"
  if grep -q '^[EW]:' "$work/lintian-library.txt"; then
    echo "lintian reports $(grep -c '^E:' "$work/lintian-library.txt") errors and $(grep -c '^W:' "$work/lintian-library.txt") warnings"
    return 1
  fi
  echo "no errors, no warnings"
}

# Every file a developer is promised, in its package, and nothing of one in the other.
library_contents() {
  local missing=0 path lib_list dev_list
  lib_list=$(dpkg-deb -c "$lib_deb" | awk '{print $6}' | sed 's|^\./|/|')
  dev_list=$(dpkg-deb -c "$dev_deb" | awk '{print $6}' | sed 's|^\./|/|')
  for path in /usr/lib/$multiarch/libwobix.so.$version /usr/lib/$multiarch/libwobix.so.1 \
    /usr/share/doc/libwobix1/copyright /usr/share/doc/libwobix1/changelog.gz; do
    grep -qx "$path" <<<"$lib_list" || { echo "libwobix1 lacks $path"; missing=1; }
  done
  for path in /usr/include/wobix/wobix.h /usr/lib/$multiarch/libwobix.so /usr/lib/$multiarch/pkgconfig/wobix.pc \
    /usr/lib/$multiarch/cmake/wobix/wobixConfig.cmake /usr/lib/$multiarch/cmake/wobix/wobixConfigVersion.cmake \
    /usr/lib/$multiarch/cmake/wobix/wobixTargets.cmake /usr/share/doc/libwobix-dev/copyright \
    /usr/share/doc/libwobix-dev/examples/example.c /usr/share/doc/libwobix-dev/library.md; do
    grep -qx "$path" <<<"$dev_list" || { echo "libwobix-dev lacks $path"; missing=1; }
  done
  grep -q '\.so\.1$\|\.so\.[0-9.]*[0-9]$' <<<"$dev_list" && { echo "libwobix-dev carries the run-time library"; missing=1; }
  [ "$missing" = 0 ] || return 1
  echo "$(grep -vc '/$' <<<"$lib_list") + $(grep -vc '/$' <<<"$dev_list") files, every promised one in its package"
}

library_install() {
  apt-get -o DPkg::Lock::Timeout=600 -qq purge -y libwobix-dev libwobix1 >/dev/null 2>&1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq install -y "$lib_deb" "$dev_deb" || return 1
  dpkg -L libwobix1 libwobix-dev | sort -u >"$work/library-installed.list"
  # ldconfig ran (dpkg's trigger): the loader finds the library by its SONAME
  # (under /lib or /usr/lib: the same folder on a merged /usr).
  ldconfig -p | grep -q "^[[:space:]]*libwobix\.so\.1 (.*) => \(/usr\)\?/lib/$multiarch/libwobix\.so\.1\$" ||
    { echo "ldconfig's cache has no libwobix.so.1: $(ldconfig -p | grep wobix)"; return 1; }
  echo "installed with apt: $(dpkg-query -W -f='${Package} ${Version}; ' libwobix1 libwobix-dev)"
}

library_installed_symbols() {
  dpkg-deb --ctrl-tarfile "$lib_deb" | tar -xO ./symbols >"$work/symbols" || { echo "libwobix1 has no symbols file"; return 1; }
  packaging/library_symbols_test.sh "/usr/lib/$multiarch/libwobix.so.$version" /usr/include/wobix/wobix.h "$version" \
    "$work/symbols"
}

# The example as docs/library.md builds it: with pkg-config, as a user, from
# the copy in the package; it renders as the build's wobix-xm does.
library_pkg_config() {
  mkdir -p "$work/home/pc"
  cp /usr/share/doc/libwobix-dev/examples/example.c "$work/home/pc/"
  as_user sh -c 'cd pc && cc -Wall -Werror example.c $(pkg-config --cflags --libs wobix) -o example' || return 1
  [ "$(as_user pkg-config --modversion wobix)" = "$version" ] || { echo "pkg-config --modversion wobix is not $version"; return 1; }
  ldd "$work/home/pc/example" | grep -q "libwobix\.so\.1 => \(/usr\)\?/lib/$multiarch/libwobix\.so\.1 " ||
    { echo "the example does not load /usr/lib/$multiarch/libwobix.so.1: $(ldd "$work/home/pc/example" | grep wobix)"; return 1; }
  # A package of the example would depend on libwobix1 through its symbols file.
  mkdir -p "$work/home/pc/debian"
  printf 'Source: example\n\nPackage: example\nArchitecture: any\n' >"$work/home/pc/debian/control"
  local depends
  depends=$(cd "$work/home/pc" && dpkg-shlibdeps -O -e example 2>"$work/shlibdeps.err") ||
    { cat "$work/shlibdeps.err"; return 1; }
  [[ "$depends" == *"libwobix1 (>= 1.2.0)"* ]] || { echo "dpkg-shlibdeps on the example: $depends"; return 1; }
  packaging/library_example_test.sh "$work/home/pc/example" "$build/wobix-xm" "$root/data/102.xm"
}

# The same with a tiny CMake project: find_package(wobix) and wobix::wobix.
library_cmake() {
  mkdir -p "$work/home/cm"
  cp /usr/share/doc/libwobix-dev/examples/example.c "$work/home/cm/"
  cat >"$work/home/cm/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(example C)
find_package(wobix ${version%.*} REQUIRED)
add_executable(example example.c)
target_link_libraries(example PRIVATE wobix::wobix)
CMAKE
  as_user cmake -S cm -B cm/build >"$work/cmake.out" 2>&1 || { cat "$work/cmake.out"; return 1; }
  as_user cmake --build cm/build >>"$work/cmake.out" 2>&1 || { cat "$work/cmake.out"; return 1; }
  # A version of another SONAME is refused.
  sed -i "s/find_package(wobix [0-9.]*/find_package(wobix 2.0/" "$work/home/cm/CMakeLists.txt"
  if as_user cmake -S cm -B cm/build2 >"$work/cmake2.out" 2>&1; then
    echo "find_package(wobix 2.0) accepts version $version"
    return 1
  fi
  packaging/library_example_test.sh "$work/home/cm/build/example" "$build/wobix-xm" "$root/data/102.xm"
}

library_purge() {
  [ -f "$work/library-installed.list" ] || dpkg -L libwobix1 libwobix-dev 2>/dev/null | sort -u >"$work/library-installed.list"
  apt-get -o DPkg::Lock::Timeout=600 -qq purge -y libwobix-dev libwobix1 >/dev/null || return 1
  local path left=0
  while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ]; then
      case $path in /usr/include/wobix | */cmake/wobix | /usr/share/doc/libwobix*) echo "left behind: $path/"; left=1 ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
      echo "left behind: $path"
      left=1
    fi
  done <"$work/library-installed.list"
  ! ldconfig -p | grep -q 'libwobix\.so' || { echo "ldconfig's cache still has libwobix"; left=1; }
  [ "$left" = 0 ] || return 1
  echo "purged: none of the $(wc -l <"$work/library-installed.list") paths is left, ldconfig's cache forgot libwobix"
}

# The npm package: installed into an empty folder, in Node.js and Chromium
# (tests/web/npm_package_test.js).
npm_package() {
  [ -f "$npm_tgz" ] || { echo "$npm_tgz was not made"; return 1; }
  node tests/web/npm_package_test.js "$npm_tgz" "$build/wobix-xm" "$root/data/102.xm" || return 1
  echo "${npm_tgz##*/} ($(stat -c %s "$npm_tgz") bytes) installs offline and renders as wobix-xm in Node.js $(node --version) and Chromium"
}

# The run ---------------------------------------------------------------------
mkdir -p "$work/home"
check make_release make_release
check package_made package_made
if [ -f "$deb" ]; then
  check lintian lintian_clean
  check package_contents package_contents
  check package_maker_page package_maker_page
  if check apt_install apt_install && [ -x /usr/bin/wobix-xm ]; then
    check installed_xm installed_xm
    check man_pages man_pages
    check completions completions
    check desktop_entry desktop_entry
    check installed_demo installed_demo
    check source_tree_hidden source_tree_hidden
    check installed_make_greeting installed_make_greeting
    check installed_video installed_video
    check purge purge
  fi
fi
if [ -f "$lib_deb" ] && [ -f "$dev_deb" ]; then
  check library_packages_made library_packages_made
  check library_lintian library_lintian
  check library_contents library_contents
  if check library_install library_install; then
    check library_installed_symbols library_installed_symbols
    check library_pkg_config library_pkg_config
    check library_cmake library_cmake
  fi
  # Purged whatever came of the install, so the machine is as before.
  dpkg-query -W libwobix1 libwobix-dev >/dev/null 2>&1 && check library_purge library_purge
else
  check library_packages_made library_packages_made
fi
check npm_package npm_package
[ -f "$zip" ] && check windows_zip windows_zip
check version_everywhere version_everywhere
check checksums checksums
write_junit
echo "release checks: $((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" = 0 ]

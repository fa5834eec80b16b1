#!/usr/bin/env bash
# The Windows programs stand alone: statically linked, they import only DLLs
# that every Windows has (no libstdc++, libgcc or winpthread DLL to ship),
# the demo is a GUI program and the player tool a console program, and the
# demo carries every file of data/ as a "RAWDATA" resource.
#   windows_standalone.sh BUILD_WIN_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
system_dlls=" KERNEL32.dll USER32.dll GDI32.dll OPENGL32.dll GLU32.dll WINMM.dll msvcrt.dll ADVAPI32.dll "
for exe in wobix.exe wobix-xm.exe; do
  [ -f "$build/$exe" ] || fail "$build/$exe is missing (scripts/build-windows)"
  headers=$(x86_64-w64-mingw32-objdump -p "$build/$exe")
  dlls=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
  [ -n "$dlls" ] || fail "$exe imports no DLL at all: not a PE program?"
  for dll in $dlls; do
    case $system_dlls in
      *" $dll "*) ;;
      *) fail "$exe needs $dll, which Windows does not have" ;;
    esac
  done
  echo "ok   $exe imports only system DLLs:" $dlls
done
subsystem() { x86_64-w64-mingw32-objdump -p "$build/$1" | awk '/^Subsystem/ { print $2 }'; }
[ "$(subsystem wobix.exe)" = 00000002 ] || fail "wobix.exe is not a GUI program (subsystem $(subsystem wobix.exe))"
[ "$(subsystem wobix-xm.exe)" = 00000003 ] || fail "wobix-xm.exe is not a console program"
echo "ok   wobix.exe is a GUI program, wobix-xm.exe a console program"

# The resources: windres reads them back out of the executable into a .res
# file; every data file must be there under its id with type "RAWDATA" and
# exactly its bytes.
res=$(mktemp)
trap 'rm -f "$res"' EXIT
x86_64-w64-mingw32-windres -i "$build/wobix.exe" -O res -o "$res" 2>/dev/null || fail "windres cannot read the resources of wobix.exe"
python3 - "$res" "$source_dir/data" <<'PYTHON' || fail "the resources of wobix.exe"
import os, struct, sys
blob = open(sys.argv[1], "rb").read()

def name_at(at):  # an ordinal (0xFFFF, id) or a NUL-terminated UTF-16 name
    if blob[at:at + 2] == b"\xff\xff":
        return struct.unpack_from("<H", blob, at + 2)[0], at + 4
    end = at
    while blob[end:end + 2] != b"\0\0": end += 2
    return blob[at:end].decode("utf-16-le"), end + 2

found = {}
at = 0
while at + 8 <= len(blob):
    data_size, header_size = struct.unpack_from("<II", blob, at)
    kind, after = name_at(at + 8)
    name, after = name_at(after)
    data = blob[at + header_size:at + header_size + data_size]
    if kind == "RAWDATA": found[name] = data
    at += header_size + data_size
    at = (at + 3) & ~3

files = sorted(f for f in os.listdir(sys.argv[2]) if f[0].isdigit())
bad = 0
for f in files:
    rid = int(f.split(".")[0])
    want = open(os.path.join(sys.argv[2], f), "rb").read()
    if rid not in found:
        print("resource %d (%s) is missing" % (rid, f)); bad += 1
    elif found[rid] != want:
        print("resource %d holds %d bytes that differ from %s (%d bytes)" % (rid, len(found[rid]), f, len(want))); bad += 1
extra = sorted(set(found) - {int(f.split(".")[0]) for f in files})
if extra: print("resources without a data file: %s" % extra); bad += 1
if bad: sys.exit(1)
print("ok   wobix.exe holds the %d files of data/ as RAWDATA resources, byte for byte" % len(files))
PYTHON

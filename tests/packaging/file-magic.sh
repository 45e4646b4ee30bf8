#!/usr/bin/env bash
# The file(1) rule names each kind of scene file with its encoding and version, and leaves
# other files to the rules that know them.
# Usage: file-magic.sh MAGIC EXAMPLES_DIR FIXTURES_DIR
set -uo pipefail
magic=$1 examples=$2 fixtures=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# A binary header: magic (21 bytes with its 0), 0x1A, byte order, version as 4 bytes.
binary_header() { printf '%s\0\032%b%b' "$1" "$2" "$3"; }
binary_header 'Corvanta MOX Binary ' '\0' '\xd4\x17\0\0' >"$scratch/corvanta-v61.mox"
binary_header 'Velmora MOX Binary  ' '\1' '\0\0\x1c\x20' >"$scratch/big-endian-v72.mox"
binary_header 'Velmora MOX Binary  ' '\0' '\xb8\x0b\0\0' >"$scratch/v5-no-extension.mox"
printf '\0%.0s' $(seq 1 120) >>"$scratch/v5-no-extension.mox"
# The big-endian twin of examples/scene-v5.mox's header and the start of its extension.
head -c 200 "$examples/scene-v5.mox" |
  python3 -c 'import sys, struct
b = bytearray(sys.stdin.buffer.read()); b[22] = 1
b[23:27] = struct.pack(">I", 3000); b[116:120] = struct.pack(">I", 5801)
sys.stdout.buffer.write(b)' >"$scratch/big-endian-v5.mox"
printf '; MOX 6.1 PROJECT FILE\n' >"$scratch/ascii-two-numbers.mox"
printf '; MOX release notes\n' >"$scratch/not-a-scene.txt"
printf 'Velmora MOX Binary  \n' >"$scratch/text-naming-the-magic.txt"

check() {
  local name=$1 path=$2 expected=$3 got
  got=$(file -b -m "$magic:/usr/share/misc/magic" "$path")
  if [ "$got" = "$expected" ]; then
    echo "ok   $name: $got"
  else
    echo "FAIL $name: '$got', expected '$expected'"; status=1
  fi
}
check "binary 7.1 sample" "$examples/scene-v7-binary.mox" "MOX 3D scene, binary, version 7.1"
check "ASCII 7.1 sample" "$examples/scene-v7-ascii.mox" "MOX 3D scene, ASCII, version 7.1"
check "binary 6.1 sample" "$examples/scene-v6-summary.mox" "MOX 3D scene, binary, version 6.1"
check "binary 5.8 sample (header says 3000)" "$examples/scene-v5.mox" "MOX 3D scene, binary, version 5.8"
check "damaged sample still has its header" "$examples/damaged.mox" "MOX 3D scene, binary, version 7.1"
check "binary 7.0 fixture" "$fixtures/scene-v70.mox" "MOX 3D scene, binary, version 7.0"
check "big-endian 7.1 fixture" "$fixtures/scene-v71-be.mox" "MOX 3D scene, binary, version 7.1, big-endian"
check "ASCII 7.2 fixture" "$fixtures/timemode-custom.mox" "MOX 3D scene, ASCII, version 7.2"
check "the other accepted magic" "$scratch/corvanta-v61.mox" "MOX 3D scene, binary, version 6.1"
check "big-endian 7.2 header" "$scratch/big-endian-v72.mox" "MOX 3D scene, binary, version 7.2, big-endian"
check "big-endian 5.8.1 with extension" "$scratch/big-endian-v5.mox" "MOX 3D scene, binary, version 5.8.1, big-endian"
check "version 5 without extension" "$scratch/v5-no-extension.mox" "MOX 3D scene, binary, version before 6.0"
check "ASCII header with two numbers, capitals" "$scratch/ascii-two-numbers.mox" "MOX 3D scene, ASCII, version 6.1"
check "comment line that is no header" "$scratch/not-a-scene.txt" "ASCII text"
check "text naming the magic without its 0" "$scratch/text-naming-the-magic.txt" "ASCII text"
got=$(file -b --mime-type -m "$magic:/usr/share/misc/magic" "$examples/scene-v7-binary.mox" "$examples/scene-v7-ascii.mox" | sort -u)
if [ "$got" = "model/x-mox" ]; then echo "ok   MIME type: $got"; else echo "FAIL MIME type: $got"; status=1; fi
exit $status

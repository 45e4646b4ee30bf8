#!/usr/bin/env bash
# bash completion of the tools offers each tool's options, the values some options take, scene
# files and folders as operands, and PNG files for moxthumb's OUT.
# Usage: completion.sh COMPLETION_SCRIPT
set -uo pipefail
source "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir shots
touch scene.mox OLD.MOX notes.txt picture.png 'with space.mox'
status=0

# Completes the command line "$@" (the last word being the one completed) and prints the
# sorted candidates on one line.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _mox_tools_complete "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
check() {
  local name=$1 expected=$2 got
  shift 2
  got=$(complete_line "$@")
  if [ "$got" = "$expected" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: '$got', expected '$expected'"; status=1
  fi
}
check "moxinfo options" "-- --csv --files-from --help --jobs --json --null --password-file --quiet --raw --recursive --version" moxinfo --
check "moxinfo long options by prefix" "--files-from" moxinfo --f
check "moxdump options" "-- --help --json --password-file --version" moxdump -
check "moxconvert encodings" "--ascii" moxconvert --a
check "moxconvert file versions" "7100 7200" moxconvert --file-version 7
check "moxthumb sizes" "1024 128" moxthumb -s 1
check "scene files and folders" "OLD.MOX scene.mox shots with space.mox" moxinfo ''
check "scene files after an option with a value" "OLD.MOX scene.mox shots with space.mox" moxinfo -j 2 ''
check "any file for a password file" "OLD.MOX notes.txt picture.png scene.mox shots with space.mox" moxdump --password-file ''
check "folders only with -r" "shots" moxinfo -r ''
check "PNG files for moxthumb's OUT" "picture.png shots" moxthumb -s 64 scene.mox ''
check "scene files for moxconvert's OUT" "OLD.MOX scene.mox shots with space.mox" moxconvert scene.mox ''
check "files, not options, after --" "" moxinfo -- --
check "other commands untouched" "" moxother ''
exit $status

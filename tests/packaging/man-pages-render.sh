#!/usr/bin/env bash
# Every manual page renders through man and groff without a warning.
# Usage: man-pages-render.sh PAGE...   (a page may be gzip-compressed, as installed)
set -uo pipefail
status=0
for page in "$@"; do
  warnings=$( { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null; } 2>&1
             gzip -dcf "$page" | groff -man -ww -z -Tutf8 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL $page:"; echo "$warnings"; status=1
  elif ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME'; then
    echo "FAIL $page: no NAME section rendered"; status=1
  else
    echo "ok   $page"
  fi
done
exit $status

#!/usr/bin/env bash
# lint_man_pages.sh FOLDER: every page FOLDER/*.1 must draw no message from mandoc's lint, at
# any level, and no warning from groff with all warnings on.
set -euo pipefail
folder=$1
command -v mandoc >/dev/null || { echo "mandoc is not installed"; exit 1; }
command -v groff >/dev/null || { echo "groff is not installed"; exit 1; }
status=0
pages=("$folder"/*.1)
[ -e "${pages[0]}" ] || { echo "FAIL: no page in $folder"; exit 1; }
for page in "${pages[@]}"; do
  messages=$(mandoc -T lint -W all "$page" 2>&1) || true
  messages+=$(groff -man -ww -z "$page" 2>&1) || true
  if [ -n "$messages" ]; then
    echo "FAIL: $page"
    echo "$messages"
    status=1
  else
    echo "PASS: $page"
  fi
done
exit "$status"

#!/usr/bin/env bash
# one_style.sh PROGRAM...: each program's --help begins "Usage: NAME" and has "Options:" (the
# style of rovan, rovan-dis and rovan-lsp), and an unknown option is refused in the same words
# by all, with status 2 and nothing on standard output.
set -uo pipefail
failures=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for program in "$@"; do
  name=$(basename "$program")
  help=$("$program" --help)
  if [ "$(head -1 <<<"$help" | cut -d' ' -f1-2)" != "Usage: $name" ] ||
    ! grep -qx 'Options:' <<<"$help"; then
    echo "FAIL: $name --help: $(head -3 <<<"$help")"
    failures=$((failures + 1))
  fi
  out=$("$program" --bogus 2>"$errors")
  status=$?
  err=$(cat "$errors")
  if [ "$status" -ne 2 ] || [ -n "$out" ] ||
    [ "$err" != "$name: unknown option '--bogus'"$'\n'"Try '$name --help'." ]; then
    echo "FAIL: $name --bogus: status $status, stderr: $err"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "PASS: one style of help and refusal in $# programs"
[ "$failures" -eq 0 ]

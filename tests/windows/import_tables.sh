#!/usr/bin/env bash
# import_tables.sh OBJDUMP EXE...: every executable imports only from DLLs that every Windows
# has, so that it runs from the download without anything installed beside it.
set -euo pipefail
objdump=$1
shift
allowed=" kernel32.dll msvcrt.dll shell32.dll "
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "FAIL: $exe: no import table found"; status=1; continue; }
  for dll in $dlls; do
    if [[ "$allowed" != *" $dll "* ]]; then
      echo "FAIL: $(basename "$exe") imports from $dll"
      status=1
    fi
  done
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit $status

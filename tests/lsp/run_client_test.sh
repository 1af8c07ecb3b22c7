#!/usr/bin/env bash
# run_client_test.sh ROVAN_LSP ROVAN WORK [EMULATOR]: installs the protocol library pinned by
# package-lock.json into WORK and drives the server with it, both programs in EMULATOR if given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=$1 rovan=$2 work=$3 emulator=${4:-}
"$here/../support/npm_ci.sh" "$here" "$work"
rm -rf "$work/scratch" && mkdir -p "$work/scratch"
node "$here/client_test.js" "$work/node_modules" "$server" "$rovan" "$here/../templates" \
  "$work/scratch" ${emulator:+"$emulator"}

# A standard output whose reader has gone ends --help and --version with status 2, not a signal.
if [ -z "$emulator" ]; then
  for option in --help --version; do
    python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.run([sys.argv[1], sys.argv[2]], stdout=w).returncode)' "$server" "$option" ||
      status=$?
    [ "${status:-0}" -eq 2 ] || { echo "FAIL: rovan-lsp $option into a closed pipe: status ${status:-0}"; exit 1; }
    unset status
  done
  echo "PASS: --help and --version into a closed pipe end with status 2"
fi

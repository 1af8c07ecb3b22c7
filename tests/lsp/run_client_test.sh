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

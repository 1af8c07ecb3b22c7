#!/usr/bin/env bash
# run_client_test.sh ROVAN_DAP ROVAN ROVAN_SIM ROVAN_DIS WORK [EMULATOR]: installs the test client
# pinned by package-lock.json into WORK and drives the adapter with it, every program in EMULATOR
# if given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
adapter=$1 rovan=$2 sim=$3 dis=$4 work=$5 emulator=${6:-}
"$here/../support/npm_ci.sh" "$here" "$work"
rm -rf "$work/scratch" && mkdir -p "$work/scratch"
node "$here/client_test.js" "$work/node_modules" "$adapter" "$rovan" "$sim" "$dis" \
  "$here/../templates" "$work/scratch" ${emulator:+"$emulator"}

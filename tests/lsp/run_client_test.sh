#!/usr/bin/env bash
# run_client_test.sh ROVAN_LSP ROVAN WORK: installs the protocol library pinned by
# package-lock.json into WORK (again only when the lock changed) and drives the server with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=$1 rovan=$2 work=$3
command -v node >/dev/null || { echo "FAIL: node is not installed"; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed"; exit 1; }
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
rm -rf "$work/scratch" && mkdir -p "$work/scratch"
node "$here/client_test.js" "$work/node_modules" "$server" "$rovan" "$here/../templates" \
  "$work/scratch"

#!/usr/bin/env bash
# npm_ci.sh FOLDER WORK: installs the npm packages that FOLDER's package-lock.json pins into
# WORK/node_modules, again only when the lock has changed since the last time.
set -euo pipefail
folder=$1 work=$2
command -v node >/dev/null || { echo "FAIL: node is not installed"; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed"; exit 1; }
mkdir -p "$work"
if ! cmp -s "$folder/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$folder/package.json" "$folder/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi

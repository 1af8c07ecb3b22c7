#!/usr/bin/env bash
# install_packages.sh WORK: installs the npm packages pinned by package-lock.json (the grammar
# test's tokenizer and vsce) into WORK, again only when the lock changed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
command -v node >/dev/null || { echo "FAIL: node is not installed"; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed"; exit 1; }
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi

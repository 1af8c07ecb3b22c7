#!/usr/bin/env bash
# run_grammar_test.sh WORK: installs the tokenizer packages pinned by package-lock.json into WORK
# (again only when the lock changed) and runs grammar_test.js on the grammar and the demo.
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
node "$here/grammar_test.js" "$work/node_modules" "$here/../syntaxes/rovan.tmLanguage.json" \
  "$here/../../../examples/demo.rvn"

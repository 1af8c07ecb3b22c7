#!/usr/bin/env bash
# run_grammar_test.sh WORK: installs the tokenizer packages pinned by package-lock.json into WORK
# (again only when the lock changed) and runs grammar_test.js on the grammar and the demo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
"$here/../../../tests/support/npm_ci.sh" "$here" "$work"
node "$here/grammar_test.js" "$work/node_modules" "$here/../syntaxes/rovan.tmLanguage.json" \
  "$here/../../../examples/demo.rvn"

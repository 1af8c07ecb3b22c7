#!/usr/bin/env bash
# run_grammar_test.sh WORK: runs grammar_test.js on the grammar and the demo with the tokenizer
# packages that install_packages.sh put into WORK.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
node "$here/grammar_test.js" "$work/node_modules" "$here/../syntaxes/rovan.tmLanguage.json" \
  "$here/../../../examples/demo.rvn"

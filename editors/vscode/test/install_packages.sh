#!/usr/bin/env bash
# install_packages.sh WORK: installs the npm packages pinned by package-lock.json (the grammar
# test's tokenizer) into WORK, again only when the lock changed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../../tests/support/npm_ci.sh" "$here" "$1"

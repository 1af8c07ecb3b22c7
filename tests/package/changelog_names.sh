#!/usr/bin/env bash
# changelog_names.sh CHANGELOG.gz PROGRAM...: the compressed changelog is there and names every
# program given, rovan-run-firmware, the core and the editor extension.
set -euo pipefail
changelog=$1
shift
[ -f "$changelog" ] || { echo "FAIL: no changelog at $changelog"; exit 1; }
text=$(gzip -dc "$changelog")
for name in "$@" rovan-run-firmware "the core" "VS Code extension"; do
  grep -qiw -- "$name" <<<"$text" || { echo "FAIL: the changelog does not name $name"; exit 1; }
done

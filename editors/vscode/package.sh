#!/usr/bin/env bash
# package.sh VSIX WORK: makes the extension's .vsix from a copy of this folder in WORK, by the
# steps docs/editors.md gives (`npm ci`, then `npx vsce package`, which bundles the sources with
# esbuild first); the packages come from package-lock.json, and are installed again only when it
# has changed. The build runs it for `cmake --install`, the Debian package and the Windows zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vsix=$1 work=$2
command -v npm >/dev/null || { echo "package.sh: npm is needed to package the extension" >&2; exit 1; }
copy=$work/extension
mkdir -p "$copy"
# The sources anew each time, the installed packages kept.
find "$copy" -mindepth 1 -maxdepth 1 ! -name node_modules ! -name package-lock.json -exec rm -rf {} +
(cd "$here" && tar cf - --exclude=./node_modules --exclude=./dist --exclude=./test --exclude='*.vsix' .) |
  (cd "$copy" && tar xf -)
if ! cmp -s "$here/package-lock.json" "$copy/.installed-lock" || [ ! -d "$copy/node_modules" ]; then
  (cd "$copy" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$copy/.installed-lock"
fi
(cd "$copy" && npx --no-install vsce package --out "$vsix.tmp" </dev/null >/dev/null)
mv "$vsix.tmp" "$vsix"

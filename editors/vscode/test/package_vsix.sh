#!/usr/bin/env bash
# package_vsix.sh WORK: packages the extension with the vsce that install_packages.sh put into
# WORK, from a copy of the extension's folder, without a question asked; then checks what the
# .vsix holds: the manifest, the grammar, the extension's README and LICENSE, and nothing from
# the test folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
extension=$(dirname "$here")
work=$1
fail() {
  echo "FAIL: $*"
  exit 1
}
cmp "$extension/LICENSE" "$here/../../../LICENSE" || fail "the extension's LICENSE is not the project's"

# vsce reads the folder it packages; a copy keeps the sources free of what it leaves.
# The extension's own packages (the language client) go into the .vsix with it.
rm -rf "$work/extension" "$work/rovan.vsix"
"$here/../../../tests/support/npm_ci.sh" "$extension" "$work/extension-packages"
cp -r "$extension" "$work/extension"
cp -r "$work/extension-packages/node_modules" "$work/extension/"
# The project has no public repository to name; the flag says so instead of a prompt.
(cd "$work/extension" && "$work/node_modules/.bin/vsce" package --allow-missing-repository \
  --out "$work/rovan.vsix" </dev/null) || fail "vsce could not package the extension"

listing=$(cmake -E tar tf "$work/rovan.vsix")
echo "$listing"
for entry in extension.vsixmanifest extension/package.json \
  extension/syntaxes/rovan.tmLanguage.json extension/language-configuration.json \
  extension/readme.md extension/LICENSE.txt extension/extension.js \
  extension/node_modules/vscode-languageclient/package.json; do
  grep -qix "$entry" <<<"$listing" || fail "$entry is not in the .vsix"
done
if grep -qi '^extension/test/' <<<"$listing"; then
  fail "the .vsix holds the test folder"
fi
echo "PASS: rovan.vsix holds the manifest, the grammar, the client, the README and the LICENSE"

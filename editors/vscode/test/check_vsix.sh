#!/usr/bin/env bash
# check_vsix.sh VSIX WORK VERSION: installs the .vsix as `code --install-extension` does, unpacked
# into an extensions folder in WORK, and checks it: the manifest and its version, the bundle and
# the grammar, the extension's README and LICENSE (the project's), nothing of the sources, the
# tests or node_modules; then loads the bundle (extension_test.js).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vsix=$1 work=$2 version=$3
fail() {
  echo "FAIL: $*"
  exit 1
}
cmp "$here/../LICENSE" "$here/../../../LICENSE" || fail "the extension's LICENSE is not the project's"
[ -f "$vsix" ] || fail "no $vsix"
folder="$work/extensions/rovan-team.rovan-$version"
rm -rf "$work/extensions" "$work/unpacked"
mkdir -p "$work/unpacked" "$folder"
(cd "$work/unpacked" && cmake -E tar xf "$vsix") || fail "the .vsix cannot be unpacked"
listing=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
echo "$listing"
for entry in extension.vsixmanifest extension/package.json extension/dist/extension.js \
  extension/syntaxes/rovan.tmLanguage.json extension/language-configuration.json \
  extension/readme.md extension/LICENSE.txt; do
  grep -qix "$entry" <<<"$listing" || fail "$entry is not in the .vsix"
done
if grep -Eq '^extension/(test|src|node_modules)/' <<<"$listing"; then
  fail "the .vsix holds the sources, the tests or node_modules"
fi
grep -q "Version=\"$version\"" "$work/unpacked/extension.vsixmanifest" ||
  fail "the .vsix is not version $version"
cp -r "$work/unpacked/extension/." "$folder/"
node "$here/extension_test.js" "$folder"

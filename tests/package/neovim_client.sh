#!/usr/bin/env bash
# neovim_client.sh PAGE ROVAN ROVAN_LSP TEMPLATES WORK: runs the Neovim block of PAGE
# (docs/editors.md), as it stands, in the Neovim installed here (headless), with the rovan-lsp
# just built first on the PATH, and drives it as a user would (neovim_client.lua); then checks
# that Format Document left the .fmt layout rovan itself writes for the same source.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$1 rovan=$(realpath "$2") server=$(realpath "$3") templates=$4 work=$5
fail() {
  echo "FAIL: $*"
  exit 1
}
command -v nvim >/dev/null || fail "nvim is not installed (Debian package neovim)"
nvim --version | head -n 1
rm -rf "$work" && mkdir -p "$work/bin" "$work/home"
# The one lua block of the page is the set-up.
awk '/^```lua$/ { inside = 1; next } /^```$/ && inside { exit } inside' "$page" >"$work/init.lua"
grep -q 'rovan-lsp' "$work/init.lua" || fail "$page holds no Neovim block"
ln -s "$server" "$work/bin/rovan-lsp"
cat >"$work/prog.rvn" <<'SOURCE'
; a counter
CONSTANT limit, 10
NAMEREG s1, count
start: LOAD count, 00
loop:  ADD count, 01
       SUB count, limit
       JUMP NZ, loop
       OUTPUT count, limit
       JUMP nowhere
SOURCE
# No user configuration, plugins or shada; the same environment whoever runs it.
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" \
  XDG_STATE_HOME="$work/home" PATH="$work/bin:$PATH" \
  timeout 120 nvim --headless -n -i NONE -u "$work/init.lua" \
  -c "luafile $here/neovim_client.lua" prog.rvn) >"$work/nvim.txt" 2>&1 || status=$?
cat "$work/nvim.txt"
[ "${status:-0}" -eq 0 ] || fail "the Neovim session ended with status ${status}"
grep -q '^PASS' "$work/nvim.txt" || fail "the Neovim session did not finish"

# The formatting is the layout of the .fmt file that rovan writes for the source it was given.
cp "$templates/ROM_form.coe" "$templates/ROM_form.vhd" "$work/"
(cd "$work" && "$rovan" --quiet renamed) || fail "rovan did not assemble the renamed source"
tr -d '\r' <"$work/renamed.fmt" | cmp - "$work/formatted.rvn" ||
  fail "Format Document in Neovim differs from rovan's renamed.fmt"
echo "PASS: the Neovim block of $(basename "$page") is a working client of rovan-lsp"

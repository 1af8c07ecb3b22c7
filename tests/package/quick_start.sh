#!/usr/bin/env bash
# quick_start.sh SOURCE SCRATCH: runs the README's first quick-start command in a copy of the
# tracked files of SOURCE, as on a fresh clone, and checks that it assembled the demo, left the
# shell in the root, never looked for GoogleTest, and that the second command is a script there;
# then that `make -C examples check` and `make -C examples hdl` use the tools just built when
# none is on the PATH, and that the README's first look runs as it stands.
set -euo pipefail
source=$1 scratch=$2
fail() {
  echo "FAIL: $*"
  exit 1
}
# The first two ```sh blocks after the heading "## Quick start", one command each.
mapfile -t commands < <(awk '
  /^## / { in_section = ($0 == "## Quick start") }
  in_section && /^```sh$/ { in_block = 1; next }
  in_block && /^```$/ { in_block = 0; next }
  in_block { print }' "$source/README.md")
[ ${#commands[@]} -eq 2 ] || fail "the quick start has ${#commands[@]} command lines, not 2"

rm -rf "$scratch"
mkdir -p "$scratch"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z | xargs -0 cp --parents -t "$scratch")
else
  (cd "$source" && tar --exclude='./build*' -cf - .) | (cd "$scratch" && tar -xf -)
fi

cd "$scratch"
echo "\$ ${commands[0]}"
after=$(bash -e -c "{ ${commands[0]}
} >console.txt 2>&1; pwd") ||
  { tail -n 20 console.txt; fail "the first command failed"; }
[ "$after" = "$scratch" ] || fail "the first command left the shell in $after"
grep -q '^ROVAN successful\.$' console.txt || fail "the demo was not assembled"
[ "$(wc -l <examples/demo.hex)" -eq 256 ] || fail "examples/demo.hex does not hold 256 words"
cache=$(find . -maxdepth 2 -name CMakeCache.txt | head -n 1)
[ -n "$cache" ] || fail "the first command made no build folder"
! grep -qi '^GTest' "$cache" || fail "configuring the tools looked for GoogleTest"
[ "${commands[1]}" = "tools/run-tests" ] && [ -x tools/run-tests ] ||
  fail "the second command is not the test script: ${commands[1]}"

# A PATH without any rovan or rovan-sim of an earlier install.
path=""
IFS=: read -r -a folders <<<"$PATH"
for folder in "${folders[@]}"; do
  [ -e "$folder/rovan" ] || [ -e "$folder/rovan-sim" ] || path="${path:+$path:}$folder"
done
for goal in check hdl; do
  echo "\$ make -C examples $goal"
  PATH="$path" make -C examples "$goal" >"make-$goal.txt" 2>&1 ||
    { tail -n 20 "make-$goal.txt"; fail "make -C examples $goal failed after the quick start"; }
done
grep -q 'programs give their expected output' make-check.txt || fail "make check checked nothing"

# The README's first look, as it stands, from the root: the tools just built, put on the PATH by
# the block itself, and nothing else of rovan.
look=$(awk '
  /^## / { in_section = ($0 == "## A first look") }
  in_section && /^```sh$/ { in_block = 1; next }
  in_block && /^```$/ { in_block = 0; next }
  in_block { print }' "$source/README.md")
[ -n "$look" ] || fail "the README has no first look"
echo "\$ (the README's first look)"
PATH="$path" ROVAN_HDL_CACHE="$scratch/hdl-cache" bash -e -c "$look" >look.txt 2>&1 ||
  { tail -n 20 look.txt; fail "the README's first look failed"; }
[ "$(grep -c '^stop: halted at cycle 74:' look.txt)" -ge 2 ] ||
  { cat look.txt; fail "the first look did not run uart_tx in the simulator and on the core"; }
echo "PASS: the quick start builds the tools and assembles the demo from the root; make check and hdl use them; the first look runs"

#!/usr/bin/env bash
# zip_package.sh CPACK CONFIG SCRATCH WINE "PROGRAMS": builds the Windows download with
# `cpack -G ZIP`, checks what it holds, unpacks it and runs the examples' check.cmd under Wine,
# which assembles, simulates and compares the firmware examples with the unpacked executables.
set -euo pipefail
cpack=$1 config=$2 scratch=$3 wine=$4
read -r -a programs <<<"$5"
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G ZIP --config "$config" -B "$scratch" >"$scratch/cpack.txt" 2>&1 ||
  { cat "$scratch/cpack.txt"; fail "cpack failed"; }
zips=("$scratch"/rovan-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "cpack made no single rovan-VERSION-win64.zip"
zip=${zips[0]}
top=$(basename "$zip" .zip)
version=${top#rovan-}
version=${version%-win64}

(cd "$scratch" && cmake -E tar xf "$zip") || fail "the zip cannot be unpacked"
root="$scratch/$top"
[ -d "$root" ] || fail "the zip does not hold the folder $top"
expected=(README.md LICENSE examples/ROM_form.coe examples/ROM_form.vhd examples/check.cmd
  examples/demo.rvn)
for program in "${programs[@]}"; do
  expected+=("$program.exe" "manual/$program.html")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not in the zip"
done
grep -q '^MIT License' "$root/LICENSE" || fail "LICENSE is not the MIT licence"
grep -q '<html' "$root/manual/rovan.html" || fail "the manual page is not HTML"
for example in "$root"/examples/*.expected; do
  [ -f "${example%.expected}.rvn" ] || fail "$(basename "$example") has no program in the zip"
done
if find "$root" -name 'pass?.dat' -o -name '*.out' | grep -q .; then
  fail "the zip holds what a run leaves behind"
fi
version_line=$(cd "$root" && "$wine" rovan.exe --version) || fail "rovan.exe --version failed"
[ "$version_line" = "rovan $version" ] || fail "rovan.exe --version says '$version_line'"

# check.cmd finds the executables in the folder above it, as the download lays them out.
(cd "$root/examples" && "$wine" cmd /c check.cmd) >"$scratch/check.txt" 2>&1 ||
  { cat "$scratch/check.txt"; fail "check.cmd failed"; }
cat "$scratch/check.txt"
# Wine's fc compares nothing (it is a stub there), so what check.cmd compared with it is compared
# here once more.
for example in "$root"/examples/*.expected; do
  cmp "$example" "${example%.expected}.out" || fail "$(basename "${example%.expected}.out") differs"
done
count=$(ls "$root"/examples/*.expected | wc -l)
grep -q "^$count programs give their expected output" "$scratch/check.txt" ||
  fail "check.cmd did not check all $count examples"
echo "PASS: $(basename "$zip") holds the programs, manual, licence and examples; check.cmd passes"

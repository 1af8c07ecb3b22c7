#!/usr/bin/env bash
# zip_package.sh CPACK CONFIG SCRATCH WINE "PROGRAMS" SOURCE [VSIX]: builds the Windows download
# with `cpack -G ZIP`, checks what it holds (the texts and sources in CR LF and otherwise those of
# SOURCE, the .expected files as they are, the README as HTML, the core, the editor extension
# VSIX), unpacks it and runs the examples' check.cmd under Wine, which assembles, simulates and
# compares the firmware examples with the unpacked executables; then the worked HDL example's
# `make hdl` with the unpacked rovan.exe and the core from the zip.
set -euo pipefail
cpack=$1 config=$2 scratch=$3 wine=$4
read -r -a programs <<<"$5"
source=$6 vsix=${7:-}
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
expected=(README.md README.html LICENSE examples/ROM_form.coe examples/ROM_form.vhd
  examples/check.cmd examples/demo.rvn examples/Makefile hdl/rovan_core.v hdl/rovan_core.vhd)
for program in "${programs[@]}"; do
  expected+=("$program.exe" "manual/$program.html")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not in the zip"
done
grep -q '^MIT License' "$root/LICENSE" || fail "LICENSE is not the MIT licence"
grep -q '<html' "$root/manual/rovan.html" || fail "the manual page is not HTML"
if [ -n "$vsix" ]; then
  cmp "$vsix" "$root/rovan.vsix" || fail "rovan.vsix is not the extension built"
fi

# Texts in CR LF, each line of them, and otherwise the sources' own; the expected outputs and the
# rest byte for byte as in the sources.
crlf=(README.md LICENSE hdl/rovan_core.v hdl/rovan_core.vhd)
for file in "$source"/examples/*.rvn "$source"/examples/*.in "$source"/examples/hdl/*; do
  crlf+=("${file#"$source/"}")
done
for file in "${crlf[@]}"; do
  [ -f "$root/$file" ] || fail "$file is not in the zip"
  ! grep -q $'[^\r]$\|^$' "$root/$file" || fail "$file has a line without CR LF"
  tr -d '\r' <"$root/$file" | cmp -s - "$source/$file" || fail "$file is not the source's text"
done
for file in "$source"/examples/*.expected examples/ROM_form.coe examples/ROM_form.vhd; do
  name=${file#"$source/"}
  cmp "$source/$name" "$root/$name" || fail "$name is not byte for byte the source's"
done

# The README as a page whose in-page links all lead somewhere.
grep -q '<h1 id="rovan">rovan</h1>' "$root/README.html" || fail "README.html is not the README"
for link in $(grep -o 'href="#[^"]*"' "$root/README.html" | sort -u); do
  id=${link#href=\"#}
  id=${id%\"}
  grep -q "id=\"$id\"" "$root/README.html" || fail "README.html links to #$id, which it lacks"
done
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

# The worked HDL example, as make runs it on the zip's Makefile, core and CR LF sources.
if command -v ghdl >/dev/null && command -v iverilog >/dev/null; then
  make -C "$root/examples" hdl ROVAN="$wine $root/rovan.exe" >"$scratch/hdl.txt" 2>&1 ||
    { cat "$scratch/hdl.txt"; fail "make hdl with the zip's core failed"; }
else
  fail "make hdl needs ghdl and iverilog"
fi
echo "PASS: $(basename "$zip") holds the programs, manual, README, licence, core, extension and examples; check.cmd and make hdl pass"

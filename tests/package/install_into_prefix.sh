#!/usr/bin/env bash
# install_into_prefix.sh CMAKE BUILD SCRATCH "PROGRAMS" [VSIX]: installs BUILD into the prefix
# SCRATCH and checks that each program is in bin with its page in share/man/man1, that the
# examples and both templates are in share/doc/rovan/examples without leftovers of earlier runs,
# that the changelog is where docs/install.md says and names every program, that the files only
# the Debian package holds are left out, that the editor extension VSIX (when the build made one)
# is in share/rovan, and that the installed rovan assembles the installed demo.
set -euo pipefail
cmake=$1 build=$2 prefix=$3
read -r -a programs <<<"$4"
vsix=${5:-}
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "the page of $program is not installed"
  [ "$("$prefix/bin/$program" --version)" = "$program 1.10" ] || fail "$program --version"
  gzip -dc "$page" | head -n 1 | grep -q '^\.TH ' || fail "$page is not a compressed page"
done
examples="$prefix/share/doc/rovan/examples"
for file in demo.rvn ROM_form.coe ROM_form.vhd; do
  [ -f "$examples/$file" ] || fail "examples/$file is not installed"
done
leftovers=$(cd "$examples" && ls -d pass?.dat constant.txt labels.txt *.log *.fmt *.hex *.dec \
  demo.coe demo.vhd 2>/dev/null || true)
[ -z "$leftovers" ] || fail "outputs of a run were installed: $leftovers"
[ -f "$prefix/share/doc/rovan/copyright" ] || fail "the copyright file is not installed"
"$(dirname "$0")/changelog_names.sh" "$prefix/share/doc/rovan/changelog.Debian.gz" "${programs[@]}" ||
  fail "the changelog"
if [ -n "$vsix" ]; then
  cmp "$vsix" "$prefix/share/rovan/rovan.vsix" || fail "share/rovan/rovan.vsix is not the extension built"
fi
for debian_only in share/lintian; do
  [ ! -e "$prefix/$debian_only" ] || fail "$debian_only belongs to the Debian package alone"
done

work="$prefix/work"
mkdir "$work"
find "$examples" -maxdepth 1 -type f -exec cp {} "$work/" \;
(cd "$work" && "$prefix/bin/rovan" demo >console.txt) || fail "the installed rovan failed"
grep -q '^ROVAN successful\.$' "$work/console.txt" || fail "the demo was not assembled"
[ "$(wc -l <"$work/demo.hex")" -eq 256 ] || fail "demo.hex does not hold 256 words"
# The core where rovan-run-firmware looks for it, and the program under its installed name.
for file in rovan_core.v rovan_core.vhd testbench/rovan_tb.v testbench/rovan_tb.vhd; do
  [ -f "$prefix/share/rovan/hdl/$file" ] || fail "share/rovan/hdl/$file is not installed"
done
[ -f "$examples/hdl/uart_system.vhd" ] || fail "the worked example is not installed"
[ "$("$prefix/bin/rovan-run-firmware" --version)" = "rovan-run-firmware 1.10" ] ||
  fail "rovan-run-firmware --version"
[ -f "$prefix/share/man/man1/rovan-run-firmware.1.gz" ] || fail "no page of rovan-run-firmware"
(cd "$work" && ROVAN_HDL_CACHE="$work/cache" "$prefix/bin/rovan-run-firmware" \
  --simulator icarus -n 100 demo.hex >/dev/null 2>run.err) || [ $? -eq 1 ] ||
  fail "the installed rovan-run-firmware failed: $(cat "$work/run.err")"
grep -q '^stop: ' "$work/run.err" || fail "the installed rovan-run-firmware gave no stop line"
echo "PASS: ${programs[*]} installed with their pages, the examples and the templates"
